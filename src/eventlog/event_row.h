#pragma once
// One event as a reader of the log lists it (the event browser, the web console): a row of the
// System, Camera or Sensor table of Log.db.
#include <QMetaType>
#include <QString>
#include <QVector>

namespace vc {

enum class EventKind { System, Still, Recording, Sensor };

// The tables, in the order rows of the same moment are listed.
enum class EventTable { System = 0, Camera = 1, Sensor = 2 };

// A row's place in the list, newest first: by Time, then table, then rowid (newest first).
struct EventCursor {
    QString time;
    EventTable table = EventTable::System;
    qint64 id = 0;
};

struct EventRow {
    EventKind kind = EventKind::System;
    qint64 id = 0;     // rowid within its table
    QString time;      // "YYYY-MM-DD HH:MM:SS.zzz", local time
    QString timeCode;  // "yyyymmddhhnnss"
    QString source;    // camera number (Camera rows) or sensor number (Sensor rows)
    int grade = 0;     // System rows
    QString text;      // System: marker and message; Sensor: the sensor's name
    QString remark;    // Sensor: the remark
    QString file;      // Camera rows: the still or recording
    bool gone = false; // the file no longer exists (rotated away by the storage manager)

    EventTable table() const;
    EventCursor cursor() const { return EventCursor{time, table(), id}; }
    bool hasFile() const { return !file.isEmpty(); }
};

using EventRows = QVector<EventRow>;

// True when `a` is listed above `b` (newest first: Time, then table, then rowid).
bool listedBefore(const EventRow &a, const EventRow &b);

// The greatest rowid of each table a list holds. The station's rows get rising rowids, so
// rows above these are the ones written since, whatever their Time says: two rows of one
// millisecond, or a clock set back, place a new row below the list's top.
struct RowIds {
    qint64 system = 0;
    qint64 camera = 0;
    qint64 sensor = 0;
    qint64 &of(EventTable table);
    qint64 of(EventTable table) const;
    void include(const EventRow &row);
};

}  // namespace vc

Q_DECLARE_METATYPE(vc::EventRow)
Q_DECLARE_METATYPE(vc::EventRows)
Q_DECLARE_METATYPE(vc::RowIds)
