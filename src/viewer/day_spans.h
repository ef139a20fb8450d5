#pragma once
// One day of one camera for the day strip: the spans it recorded and its motion marks.
#include <QDateTime>
#include <QMap>
#include <QString>
#include <QVector>

#include "eventlog/event_row.h"

namespace vc {

struct RecordedSpan {
    QDateTime start;
    QDateTime end;     // the file's last write; for a gone file, the next recording's start
                       // or start + kGoneSpanSeconds, whichever comes first
    EventRow row;      // the recording's Camera row (its `gone` set when the file is missing)
};

struct CameraDay {
    QString camera;
    QVector<RecordedSpan> spans;  // oldest first
    QVector<EventRow> marks;      // the stills, oldest first
};

// Keyed by camera number, every camera with a row that day.
using DayPlan = QMap<int, CameraDay>;

constexpr int kGoneSpanSeconds = 60;

// Builds the day's plan from its Camera rows (oldest first): looks at each recording's file
// for its end and marks missing files gone. File I/O: a worker's job.
DayPlan planDay(const EventRows &cameraRows);

// Parses the Time text of a row ("YYYY-MM-DD HH:MM:SS.zzz", local time).
QDateTime rowTime(const QString &time);

}  // namespace vc

Q_DECLARE_METATYPE(vc::DayPlan)
