// Pages of the event browser's list over a large Log.db: the time of each page read from the
// newest rows, deep into the list, with a camera filter and with a text search.
//   build/bench/viewer_paging_bench [rows ...]     (default: 100000 1000000)
// The database is written in the station's layout (migrateEventSchema) into a temporary folder:
// 60 % system lines, 30 % stills and recordings of 16 cameras, 10 % sensor rows, 3 s apart.
#include <sqlite3.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "eventlog/event_log.h"
#include "eventlog/event_schema.h"
#include "eventlog/event_query.h"

namespace {

// The walk stops at the first page shorter than this, so the page size is also how the end of the
// list is found.
constexpr int kPage = 200;  // EventListModel::kPageRows

// Writes row i for i from 0 to rows - 1, choosing its table by i % 10: 0 to 5 go to System, 6 and
// 7 to Camera as stills, 8 to Camera as recordings, 9 to Sensor. Returns false when the file
// cannot be opened or the schema cannot be made, otherwise whether the commit succeeded.
bool fill(const QString &path, int rows) {
    sqlite3 *db = nullptr;
    if (sqlite3_open(path.toUtf8(), &db) != SQLITE_OK) return false;
    char *error = nullptr;
    sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    if (vc::migrateEventSchema(db, &error) != SQLITE_OK) return false;
    // All inserts share one transaction, so the rows are not committed one by one.
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt *system = nullptr, *camera = nullptr, *sensor = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO System VALUES (?, ?, ?, ?)", -1, &system, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO Camera VALUES (?, ?, ?, ?, ?)", -1, &camera, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO Sensor VALUES (?, ?, ?, ?, ?)", -1, &sensor, nullptr);
    const QDateTime start(QDate(2026, 1, 1), QTime(0, 0));
    // SQLITE_TRANSIENT makes SQLite copy the bytes at once, which the concatenated temporaries
    // passed to it need, since they end with their statement.
    auto text = [](sqlite3_stmt *s, int i, const QByteArray &v) { sqlite3_bind_text(s, i, v.constData(), int(v.size()), SQLITE_TRANSIENT); };
    for (int i = 0; i < rows; ++i) {
        // Row i lies 3 s × i after the start, so row 1000 is 3000 s (50 minutes) in.
        const QDateTime t = start.addSecs(3LL * i);
        const QByteArray time = vc::EventLog::timeText(t).toUtf8(), code = t.toString("yyyyMMddHHmmss").toUtf8();
        // For example, i = 17 gives kind 7, a still of camera 1 (17 % 16).
        const int kind = i % 10;
        sqlite3_stmt *s;
        if (kind < 6) {
            s = system;
            // System rows carry grades 0 to 5 in turn, so the grade-5 filter below has rows to
            // find.
            sqlite3_bind_int(s, 1, i % 6);
            text(s, 2, time);
            text(s, 3, "* camera " + QByteArray::number(i % 16) + " line " + QByteArray::number(i));
            text(s, 4, code);
        } else if (kind < 9) {
            s = camera;
            text(s, 1, time);
            text(s, 2, code);
            text(s, 3, QByteArray::number(i % 16));
            text(s, 4, kind < 8 ? "P" : "M");
            text(s, 5, "/srv/VCLog/" + QByteArray(kind < 8 ? "frame/V" : "video/V") + QByteArray::number(i % 16) + "_" + code +
                           (kind < 8 ? ".jpg" : ".avi"));
        } else {
            s = sensor;
            text(s, 1, time);
            text(s, 2, code);
            text(s, 3, QByteArray::number(i % 8));
            text(s, 4, "door");
            text(s, 5, "opened");
        }
        // Reset lets the same prepared statement be bound again for the next row of its table.
        sqlite3_step(s);
        sqlite3_reset(s);
    }
    sqlite3_finalize(system);
    sqlite3_finalize(camera);
    sqlite3_finalize(sensor);
    const bool ok = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

// Times in ms over the pages read, with the page and row counts the walk covered.
struct Figures {
    double median, p95, max;
    int pages, rows;
};

// Reads `pages` pages in a row starting after `start`, timing each.
Figures walk(vc::EventQuery &query, const vc::EventFilter &filter, std::optional<vc::EventCursor> start, int pages) {
    std::vector<double> ms;
    int rows = 0;
    for (int p = 0; p < pages; ++p) {
        QElapsedTimer took;
        took.start();
        const vc::EventRows page = query.page(filter, start, kPage);
        ms.push_back(took.nsecsElapsed() / 1e6);
        rows += int(page.size());
        // A short page is the last one; no further page is asked for.
        if (page.size() < kPage) break;
        // The next page begins after the last row's cursor.
        start = page.last().cursor();
    }
    std::sort(ms.begin(), ms.end());
    // For 100 pages the median is the 51st sorted time and the p95 the 96th; for a single page all
    // three figures are that page's time. Every walk reads at least one page, so ms is never empty
    // here.
    return Figures{ms[ms.size() / 2], ms[std::min(ms.size() - 1, ms.size() * 95 / 100)], ms.back(), int(ms.size()), rows};
}

void report(const char *what, const Figures &f) {
    std::printf("  %-34s %4d pages (%6d rows): median %7.2f ms, p95 %7.2f ms, max %7.2f ms\n", what, f.pages, f.rows,
                f.median, f.p95, f.max);
}

}  // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    std::vector<int> sizes;
    // A size that is not a number reads as 0.
    for (int i = 1; i < argc; ++i) sizes.push_back(atoi(argv[i]));
    if (sizes.empty()) sizes = {100000, 1000000};
    for (int rows : sizes) {
        // The temporary folder, and with it the database, is removed at the end of each size's
        // loop.
        QTemporaryDir dir;
        const QString path = dir.filePath("Log.db");
        QElapsedTimer took;
        took.start();
        if (!fill(path, rows)) {
            std::fprintf(stderr, "could not write %s\n", qPrintable(path));
            return 1;
        }
        std::printf("%d rows (written in %.1f s), pages of %d, newest first:\n", rows, took.elapsed() / 1000.0, kPage);
        vc::EventQuery query;
        if (!query.open(path)) return 1;
        vc::EventFilter all;
        report("everything, from the top", walk(query, all, std::nullopt, 100));
        // Deep in the list: from the middle row's moment.
        const QDateTime middle = QDateTime(QDate(2026, 1, 1), QTime(0, 0)).addSecs(3LL * rows / 2);
        report("everything, from the middle", walk(query, all, vc::EventCursor{vc::EventLog::timeText(middle), vc::EventTable::Sensor, 0}, 100));
        vc::EventFilter camera;
        camera.camera = 7;
        report("camera 7", walk(query, camera, std::nullopt, 100));
        vc::EventFilter stills;
        stills.system = stills.recordings = stills.sensors = false;
        report("stills only", walk(query, stills, std::nullopt, 100));
        vc::EventFilter alarms;
        alarms.stills = alarms.recordings = alarms.sensors = false;
        // System rows are the only ones written with a grade, and 5 is the highest of them.
        alarms.minGrade = 5;
        report("system lines of grade 5", walk(query, alarms, std::nullopt, 100));
        vc::EventFilter day;
        // A 24-hour window holds 86,400 / 3 = 28,800 written rows.
        day.from = middle.addSecs(-12 * 3600);
        day.to = middle.addSecs(12 * 3600);
        report("one day in the middle", walk(query, day, std::nullopt, 100));
        vc::EventFilter text;
        // Only system lines hold "line", and only those with a number starting 1234 match, so few
        // rows are found and only 5 pages are read.
        text.text = QStringLiteral("line 1234");
        report("text \"line 1234\" (a scan)", walk(query, text, std::nullopt, 5));
        vc::EventFilter rare;
        rare.text = QStringLiteral("no such words");
        // No written text holds these words, so one page is enough to time the whole search.
        report("text found nowhere (a full scan)", walk(query, rare, std::nullopt, 1));
    }
    return 0;
}
