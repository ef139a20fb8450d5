/*
 * Answers a log reader's questions with read-only SQL over the System, Camera and Sensor tables.
 * `listing` builds a UNION ALL with one SELECT per table the filter allows. Every SELECT gives the
 * same ten columns, and bound values are collected in placeholder order. `rows` runs the statement
 * through `run`, which retries while the database is busy, and turns each result row into an
 * EventRow with `readRow`. `page` walks backwards with a cursor, while `newer`, `lastRowIds` and
 * `dataVersion` let a reader poll for rows added since its last look.
 */
#include "eventlog/event_query.h"

#include <sqlite3.h>

#include <QFile>
#include <QStringList>
#include <QThread>

#include "eventlog/event_log.h"

namespace vc {
namespace {

// The retry count times the pause: 100 tries of 50 ms each, five seconds in all.
constexpr int kBusyTries = 100;    // with kBusyPauseMs: five seconds of a busy database
constexpr int kBusyPauseMs = 50;

// Columns every branch of a listing gives, in this order.
constexpr const char *kSystemColumns = "SELECT 0, rowid, Time, TimeCode, '', Grade, Msg, '', '', '' FROM System";
// The first column is the table tag that `readRow` reads (0 System, 1 Camera, 2 Sensor) and that
// the listing sorts on. The tenth column is Camera's Type, which tells stills from recordings.
constexpr const char *kCameraColumns = "SELECT 1, rowid, Time, TimeCode, Camera, 0, '', '', File, Type FROM Camera";
constexpr const char *kSensorColumns = "SELECT 2, rowid, Time, TimeCode, Sid, 0, Sname, Remarks, '', '' FROM Sensor";

// Backslashes are escaped first, so the backslashes added for `%` and `_` are not doubled again.
// For example, "5%_a" becomes "%5\%\_a%", matched with ESCAPE '\'.
QString likePattern(const QString &text) {
    QString escaped = text;
    escaped.replace(u'\\', QStringLiteral("\\\\")).replace(u'%', QStringLiteral("\\%")).replace(u'_', QStringLiteral("\\_"));
    return u'%' + escaped + u'%';
}

// The byte count is read after the text, and a NULL column gives an empty string.
QString columnText(sqlite3_stmt *stmt, int i) {
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, i)),
                             sqlite3_column_bytes(stmt, i));
}

EventRow readRow(sqlite3_stmt *stmt) {
    EventRow row;
    const int table = sqlite3_column_int(stmt, 0);
    row.id = sqlite3_column_int64(stmt, 1);
    row.time = columnText(stmt, 2);
    row.timeCode = columnText(stmt, 3);
    row.source = columnText(stmt, 4);
    row.grade = sqlite3_column_int(stmt, 5);
    row.text = columnText(stmt, 6);
    row.remark = columnText(stmt, 7);
    row.file = columnText(stmt, 8);
    // Any tag other than 0 or 2 is read as a Camera row, which Type "M" makes a recording and
    // anything else a still.
    if (table == 0) row.kind = EventKind::System;
    else if (table == 2) row.kind = EventKind::Sensor;
    else row.kind = columnText(stmt, 9) == QLatin1String("M") ? EventKind::Recording : EventKind::Still;
    return row;
}

// The condition that keeps `table`'s rows listed below `cursor`: rows of the same moment
// are ordered by table, then by rowid, newest first.
QString olderCondition(EventTable table, const EventCursor &cursor, QVariantList *values) {
    // The union sorts by Time descending, then by table ascending, then by rowid descending.
    // Within the cursor's own table, the row-value comparison keeps older times and, at the
    // cursor's time, lower rowids. A table that sorts after the cursor's table keeps rows at the
    // same Time (<=), and one that sorts before it does not (<). For example, with the cursor on a
    // Camera row, System rows need Time < t and Sensor rows need Time <= t.
    const int here = int(table), there = int(cursor.table);
    values->append(cursor.time);
    if (here == there) {
        values->append(cursor.id);
        return QStringLiteral("(Time, rowid) < (?, ?)");
    }
    return here > there ? QStringLiteral("Time <= ?") : QStringLiteral("Time < ?");
}

// One SELECT of the union, with its conditions and their bound values in the same order.
struct Branch {
    EventTable table;
    QStringList conditions;
    QVariantList values;
};

// The listing as a union of one SELECT per table the filter lets through, newest first.
// Either below `cursor` or written after `seen`.
QString listing(const EventFilter &filter, const std::optional<EventCursor> &cursor, const RowIds *seen,
                int limit, QVariantList *values) {
    QList<Branch> branches;
    // System lines and sensor events have no camera, so choosing one camera leaves only the Camera
    // branch.
    const bool anyCamera = filter.camera < 0;
    if (filter.system && anyCamera) branches.append(Branch{EventTable::System, {}, {}});
    if ((filter.stills || filter.recordings)) branches.append(Branch{EventTable::Camera, {}, {}});
    if (filter.sensors && anyCamera) branches.append(Branch{EventTable::Sensor, {}, {}});
    const QString pattern = filter.text.isEmpty() ? QString() : likePattern(filter.text);
    QStringList selects;
    for (Branch &branch : branches) {
        const char *columns = kSystemColumns;
        if (branch.table == EventTable::System) {
            if (filter.minGrade > 0) {
                branch.conditions << QStringLiteral("Grade >= ?");
                branch.values << filter.minGrade;
            }
            if (!pattern.isEmpty()) {
                branch.conditions << QStringLiteral("Msg LIKE ? ESCAPE '\\'");
                branch.values << pattern;
            }
        } else if (branch.table == EventTable::Camera) {
            columns = kCameraColumns;
            // When only one of stills and recordings is wanted, Type is fixed to "P" or "M".
            if (!(filter.stills && filter.recordings)) {
                branch.conditions << QStringLiteral("Type = ?");
                branch.values << (filter.stills ? QStringLiteral("P") : QStringLiteral("M"));
            }
            if (!anyCamera) {
                branch.conditions << QStringLiteral("Camera = ?");
                // The camera number is bound as its decimal text.
                branch.values << QString::number(filter.camera);
            }
            if (!pattern.isEmpty()) {
                branch.conditions << QStringLiteral("File LIKE ? ESCAPE '\\'");
                branch.values << pattern;
            }
        } else {
            columns = kSensorColumns;
            if (!pattern.isEmpty()) {
                branch.conditions << QStringLiteral("(Sname LIKE ? ESCAPE '\\' OR Remarks LIKE ? ESCAPE '\\')");
                branch.values << pattern << pattern;
            }
        }
        // Times are compared as text made by `timeText`, whose format sorts in time order. `from`
        // is inclusive and `to` is exclusive.
        if (filter.from.isValid()) {
            branch.conditions << QStringLiteral("Time >= ?");
            branch.values << EventLog::timeText(filter.from);
        }
        if (filter.to.isValid()) {
            branch.conditions << QStringLiteral("Time < ?");
            branch.values << EventLog::timeText(filter.to);
        }
        if (cursor) branch.conditions << olderCondition(branch.table, *cursor, &branch.values);
        QString select = QLatin1String(columns);
        if (seen) {
            // Few rows lie above `seen`: read by rowid, not by walking the Time index.
            select += QStringLiteral(" NOT INDEXED");
            branch.conditions << QStringLiteral("rowid > ?");
            // Only rows above the branch's own last seen rowid are listed.
            branch.values << seen->of(branch.table);
        }
        if (!branch.conditions.isEmpty()) select += QStringLiteral(" WHERE ") + branch.conditions.join(QStringLiteral(" AND "));
        selects << select;
        // Values are appended branch by branch, so they line up with the placeholders across the
        // whole union. The LIMIT value is appended last, below.
        values->append(branch.values);
    }
    // A filter that lets no table through gives an empty statement, and `rows` returns nothing for
    // it.
    if (selects.isEmpty()) return {};
    values->append(limit);
    // Ordering columns 3, 1 and 2 are Time, the table tag and the rowid, which is the order
    // `olderCondition` relies on.
    return selects.join(QStringLiteral(" UNION ALL ")) + QStringLiteral(" ORDER BY 3 DESC, 1 ASC, 2 DESC LIMIT ?");
}

}  // namespace

EventQuery::~EventQuery() { close(); }

bool EventQuery::open(const QString &path, QString *error) {
    // Any earlier connection is closed, and its error cleared, before the new open.
    close();
    error_.clear();
    if (!QFile::exists(path)) {
        error_ = QStringLiteral("no such file");
    } else if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db_,
                               SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        // A failed open can still leave a connection behind, which `close` frees.
        error_ = db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QStringLiteral("out of memory");
        close();
    } else {
        // SQLite waits up to 200 ms on a lock before `run`'s own retries begin.
        sqlite3_busy_timeout(db_, 200);
        // A first read proves it is a database with the station's tables (a file the
        // station has only just created holds none yet).
        int tables = 0;
        // A file with none or only some of the three tables is closed and reported as missing its
        // event tables.
        const bool read = run(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND "
                                             "name IN ('System', 'Camera', 'Sensor')"),
                              {}, [&tables](sqlite3_stmt *stmt) { tables = sqlite3_column_int(stmt, 0); });
        if (!read || tables != 3) {
            const QString why = read ? QStringLiteral("the event tables are missing") : error_;
            close();
            error_ = why;
        }
    }
    if (error) *error = error_;
    // Success is judged only by whether a connection remains open.
    return db_ != nullptr;
}

void EventQuery::close() {
    if (db_) sqlite3_close(db_);
    db_ = nullptr;
}

bool EventQuery::run(const QString &sql, const QVariantList &values, const RowReader &read,
                     const std::function<void()> &restart) {
    error_.clear();
    if (!db_) {
        error_ = QStringLiteral("the database is not open");
        return false;
    }
    for (int attempt = 0; attempt < kBusyTries; ++attempt) {
        // `restart` runs before every attempt, so a caller can discard rows collected from an
        // attempt that was cut short.
        if (restart) restart();
        sqlite3_stmt *stmt = nullptr;
        // Preparing is repeated on each attempt because preparing can itself meet a busy database.
        int rc = sqlite3_prepare_v2(db_, sql.toUtf8().constData(), -1, &stmt, nullptr);
        if (rc == SQLITE_OK) {
            for (int i = 0; i < values.size(); ++i) {
                const QVariant &v = values[i];
                // Int and LongLong values are bound as integers; every other value is bound as its
                // text.
                if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong)
                    sqlite3_bind_int64(stmt, i + 1, v.toLongLong());
                else {
                    const QByteArray utf8 = v.toString().toUtf8();
                    // SQLITE_TRANSIENT makes SQLite copy the bytes, because `utf8` ends with this
                    // loop pass.
                    sqlite3_bind_text(stmt, i + 1, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
                }
            }
            while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
                if (read) read(stmt);
        }
        sqlite3_finalize(stmt);
        if (rc == SQLITE_DONE || rc == SQLITE_OK) return true;
        // Only SQLITE_BUSY and SQLITE_LOCKED lead to another attempt; any other code ends the call
        // with SQLite's message.
        if (rc != SQLITE_BUSY && rc != SQLITE_LOCKED) {
            error_ = QString::fromUtf8(sqlite3_errmsg(db_));
            return false;
        }
        QThread::msleep(kBusyPauseMs);  // the worker's own thread: the window goes on
    }
    // Reached after every attempt met a busy or locked database.
    error_ = QStringLiteral("the database stayed busy");
    return false;
}

EventRows EventQuery::rows(const QString &sql, const QVariantList &values) {
    EventRows out;
    // An empty statement gives no rows without touching the database. Otherwise the restart
    // empties `out` before each attempt, and a failed run clears it too, so a caller never gets a
    // partial list.
    if (sql.isEmpty()) return out;
    // A busy database runs the statement again from the start: rows of a broken run are dropped.
    if (!run(sql, values, [&out](sqlite3_stmt *stmt) { out.append(readRow(stmt)); }, [&out] { out.clear(); }))
        out.clear();
    return out;
}

EventRows EventQuery::page(const EventFilter &filter, const std::optional<EventCursor> &after, int limit) {
    QVariantList values;
    return rows(listing(filter, after, nullptr, limit, &values), values);
}

EventRows EventQuery::newer(const EventFilter &filter, const RowIds &seen, int limit) {
    QVariantList values;
    return rows(listing(filter, std::nullopt, &seen, limit, &values), values);
}

EventRows EventQuery::cameraDay(const QDate &day) {
    // The day is the half-open range from its start to the start of the next day, written as Time
    // text.
    const QVariantList values{EventLog::timeText(day.startOfDay()), EventLog::timeText(day.addDays(1).startOfDay())};
    return rows(QLatin1String(kCameraColumns) + QStringLiteral(" WHERE Time >= ? AND Time < ? ORDER BY Time ASC, rowid ASC"),
                values);
}

std::optional<EventRow> EventQuery::recordingBefore(const QString &camera, const QString &time) {
    // `Time <= ?` counts a recording that starts exactly at `time`. Among equal times, the highest
    // rowid wins.
    const EventRows found =
        rows(QLatin1String(kCameraColumns) +
                 QStringLiteral(" WHERE Camera = ? AND Type = 'M' AND Time <= ? ORDER BY Time DESC, rowid DESC LIMIT 1"),
             {camera, time});
    if (found.isEmpty()) return std::nullopt;
    return found.first();
}

RowIds EventQuery::lastRowIds() {
    RowIds ids;
    // `max(rowid)` of an empty table is NULL, which `sqlite3_column_int64` reads as 0.
    run(QStringLiteral("SELECT (SELECT max(rowid) FROM System), (SELECT max(rowid) FROM Camera), "
                       "(SELECT max(rowid) FROM Sensor)"),
        {}, [&ids](sqlite3_stmt *stmt) {
            ids.system = sqlite3_column_int64(stmt, 0);
            ids.camera = sqlite3_column_int64(stmt, 1);
            ids.sensor = sqlite3_column_int64(stmt, 2);
        });
    return ids;
}

qint64 EventQuery::dataVersion() {
    qint64 version = -1;
    run(QStringLiteral("PRAGMA data_version"), {}, [&version](sqlite3_stmt *stmt) { version = sqlite3_column_int64(stmt, 0); });
    return version;
}

}  // namespace vc
