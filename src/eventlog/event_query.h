#pragma once
// Reads Log.db for a reader of the log through a read-only connection while the station writes: the
// database is in WAL mode, so reading never takes a write lock and never holds up the
// station's inserts. A busy database (the station recovering or resetting its log) is waited
// for and the statement run again, never reported as an error. Not thread-safe: one thread
// (the reader's database worker) owns it.
#include <QDate>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

#include "eventlog/event_filter.h"
#include "eventlog/event_row.h"

struct sqlite3;
struct sqlite3_stmt;

namespace vc {

class EventQuery {
public:
    EventQuery() = default;
    ~EventQuery();
    EventQuery(const EventQuery &) = delete;
    EventQuery &operator=(const EventQuery &) = delete;

    // Opens the database read-only; false (with `error` set) when it does not exist or is
    // not a database.
    bool open(const QString &path, QString *error = nullptr);
    bool isOpen() const { return db_ != nullptr; }
    void close();

    // Up to `limit` rows that `filter` lets through, newest first, starting after `after`
    // (from the newest when empty). Paging passes the cursor of a page's last row.
    EventRows page(const EventFilter &filter, const std::optional<EventCursor> &after, int limit);
    // Up to `limit` rows written after those of `seen` (rowids above them), newest first:
    // what the station added since the list was read.
    EventRows newer(const EventFilter &filter, const RowIds &seen, int limit);
    // The greatest rowid of each table now; read before a listing, the rows above it are
    // the ones that listing may have missed.
    RowIds lastRowIds();
    // The Camera rows (stills and recordings) of every camera on one day, oldest first.
    EventRows cameraDay(const QDate &day);
    // The recording of `camera` that started last at or before `time` (Time text).
    std::optional<EventRow> recordingBefore(const QString &camera, const QString &time);

    // Changes whenever another connection has committed to the database since the last call.
    qint64 dataVersion();
    // Why the last call gave nothing (empty when it worked).
    QString lastError() const { return error_; }

private:
    using RowReader = std::function<void(sqlite3_stmt *)>;
    // Runs a statement with its values bound, calling `read` for each row; a busy database
    // is waited for and the statement run again, `restart` called before every run.
    bool run(const QString &sql, const QVariantList &values, const RowReader &read,
             const std::function<void()> &restart = {});
    EventRows rows(const QString &sql, const QVariantList &values);

    sqlite3 *db_ = nullptr;
    QString error_;
};

}  // namespace vc
