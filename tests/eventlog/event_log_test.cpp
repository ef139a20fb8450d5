/*
 * Tests the event log, which stores log lines, alarm rows and sensor rows in an SQLite file and
 * emits lineLogged for each line it shows. The fixture pins the clock, opens Log.db in a temporary
 * folder and restores the real clock after each test. Tests queue entries, wait with
 * waitUntilWritten, then read the tables back through a separate read-only connection. They cover
 * grade markers and colours, text stored verbatim, oldest-first camera rows and their deletion,
 * and checkpointing on the log's own thread. They also cover a failed open, a folder that appears
 * later, a damaged file moved aside, and owner-only file modes.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "eventlog/event_log.h"
#include "platform/clock.h"
#include "support/wait.h"

using vc::EventLog;
using vc::LogLine;

namespace {

// Reads a whole table back through a second connection, as the log viewer would.
QList<QStringList> rows(const QString &db, const char *sql) {
    // Opens a new read-only connection each call and returns an empty list if it fails. A failed
    // prepare leaves st null, which skips the loop, and finalizing a null statement does nothing.
    sqlite3 *h = nullptr;
    QList<QStringList> out;
    if (sqlite3_open_v2(db.toUtf8(), &h, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return out;
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(h, sql, -1, &st, nullptr);
    while (st && sqlite3_step(st) == SQLITE_ROW) {
        QStringList r;
        // Every column comes back as text, so numbers are compared as strings such as "5".
        for (int i = 0; i < sqlite3_column_count(st); ++i)
            r << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, i)));
        out << r;
    }
    sqlite3_finalize(st);
    sqlite3_close(h);
    return out;
}

class EventLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fixed moment with milliseconds, so Time and TimeCode can be compared as literal
        // strings.
        vc::Clock::setForTesting([] { return QDateTime(QDate(2026, 3, 7), QTime(14, 25, 30, 120)); });
        log.open(dir.filePath("Log.db"));
    }
    // An empty function puts the real clock back for the tests that follow.
    void TearDown() override { vc::Clock::setForTesting({}); }
    QTemporaryDir dir;
    // Declared after dir, so the log is destroyed first and closes its files before the folder is
    // removed.
    EventLog log;
};

}  // namespace

TEST_F(EventLogTest, GradesPickMarkerColourAndStoredGrade) {
    struct Case {
        int grade;
        const char *marker;
        QRgb colour;
        const char *stored;
    } cases[] = {{0, "-", qRgb(128, 128, 128), "0"}, {1, "*", qRgb(204, 204, 0), "1"},
                 {2, "**", qRgb(255, 255, 0), "2"},  {3, "***", qRgb(253, 152, 0), "3"},
                 {4, "****", qRgb(255, 128, 64), "4"}, {5, "*****", qRgb(255, 0, 0), "5"},
                 {-1, "", qRgb(255, 255, 255), "0"}, {7, "", qRgb(255, 255, 255), "0"},
                 {255, "", qRgb(255, 255, 255), "0"},
                 // A server's protocol line: stored as the lowest grade, flagged for the screen.
                 {vc::grade::Protocol, "-", qRgb(128, 128, 128), "0"}};
    QSignalSpy spy(&log, &EventLog::lineLogged);
    for (const Case &c : cases) log.logLine(QStringLiteral("x"), c.grade);
    // All lines are queued first and waited on once, so the writer may batch them.
    ASSERT_TRUE(log.waitUntilWritten());
    const auto stored = rows(dir.filePath("Log.db"), "SELECT Grade, Msg, Time, TimeCode FROM System");
    ASSERT_EQ(spy.count(), int(std::size(cases)));
    ASSERT_EQ(stored.size(), int(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto line = spy[int(i)][0].value<LogLine>();
        EXPECT_EQ(line.marker, QLatin1String(cases[i].marker));
        EXPECT_EQ(line.color, cases[i].colour);
        EXPECT_EQ(line.protocol, cases[i].grade == vc::grade::Protocol);
        EXPECT_EQ(stored[int(i)][0], QLatin1String(cases[i].stored));
        // Msg is the marker, a space, then the text: grade 3 gives "*** x", and an out-of-range
        // grade gives " x".
        EXPECT_EQ(stored[int(i)][1], QLatin1String(cases[i].marker) + QStringLiteral(" x"));
        // Time keeps milliseconds as ".120"; TimeCode is yyyyMMddhhmmss with no separators.
        EXPECT_EQ(stored[int(i)][2], QStringLiteral("2026-03-07 14:25:30.120"));
        EXPECT_EQ(stored[int(i)][3], QStringLiteral("20260307142530"));
    }
    // Row 6 is grade -1, so the empty marker leaves two spaces after the colon.
    EXPECT_EQ(spy[6][0].value<LogLine>().viewText(), QStringLiteral("03/07/26 14:25:30:  x"));
    EXPECT_EQ(spy[5][0].value<LogLine>().viewText(), QStringLiteral("03/07/26 14:25:30: ***** x"));
    // The day as the language writes it.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(spy[5][0].value<LogLine>().viewText(), QStringLiteral("07.03.26 14:25:30: ***** x"));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(spy[5][0].value<LogLine>().viewText(), QStringLiteral("03/07/26 14:25:30: ***** x"));
    // Resets the default locale so later tests do not inherit the US one.
    QLocale::setDefault(QLocale::c());
}

TEST_F(EventLogTest, TextsAreStoredExactlyAsGiven) {
    // Quotes and a statement fragment that would break text pasted into SQL must come back
    // unchanged.
    const QString tricky = QStringLiteral("O'Brien's camera'); DROP TABLE System; --");
    log.logLine(tricky, 3);
    log.logAlarm(QStringLiteral("3"), QStringLiteral("M"), QStringLiteral("/v/it's/V3_260307_142530.avi"));
    log.logSensor(2, QStringLiteral("Door's"), QStringLiteral("normally 'low'"));
    ASSERT_TRUE(log.waitUntilWritten());
    const QString db = dir.filePath("Log.db");
    EXPECT_EQ(rows(db, "SELECT Msg FROM System"), (QList<QStringList>{{QStringLiteral("*** ") + tricky}}));
    EXPECT_EQ(rows(db, "SELECT Camera, Type, File, TimeCode FROM Camera"),
              (QList<QStringList>{{"3", "M", "/v/it's/V3_260307_142530.avi", "20260307142530"}}));
    EXPECT_EQ(rows(db, "SELECT Sid, Sname, Remarks FROM Sensor"),
              (QList<QStringList>{{"2", "Door's", "normally 'low'"}}));
}

TEST_F(EventLogTest, OldestCameraRowsComeFirstAndCanBeDeleted) {
    int minute = 0;
    // The lambda reads minute by reference, so each alarm gets the next minute. Time order is then
    // b, a, c, which differs from file-name order.
    vc::Clock::setForTesting([&minute] { return QDateTime(QDate(2026, 3, 7), QTime(10, minute, 0)); });
    for (const char *file : {"b.avi", "a.avi", "c.avi"}) {
        log.logAlarm("1", "M", file);
        ++minute;
    }
    // Asked before any waitUntilWritten, so the answer must already include the queued rows.
    auto oldest = log.oldestCameraRows(2);
    ASSERT_EQ(oldest.size(), 2);
    EXPECT_EQ(oldest[0].file, QStringLiteral("b.avi"));
    EXPECT_EQ(oldest[1].file, QStringLiteral("a.avi"));
    EXPECT_TRUE(log.deleteCameraRow(oldest[0].id));
    // The deletion shows at once: a.avi is now the oldest.
    EXPECT_EQ(log.oldestCameraRows(5).first().file, QStringLiteral("a.avi"));
    ASSERT_TRUE(log.waitUntilWritten());
    auto written = log.oldestCameraRows(5);
    ASSERT_EQ(written.size(), 2);
    // Once written, rows carry positive database ids.
    EXPECT_GT(written[0].id, 0);
    EXPECT_EQ(written[0].file, QStringLiteral("a.avi"));
    EXPECT_EQ(written[1].file, QStringLiteral("c.avi"));
}

// A checkpoint copies the write-ahead log into the database and syncs both files: on a busy
// disk that can hold its thread a tenth of a second. The writer's connection never runs
// one; the event log's own checkpoint thread folds the lines into the database file.
TEST_F(EventLogTest, TheWriteAheadLogIsFoldedIntoTheDatabaseByItsOwnThread) {
    // One transaction per line (the writer batches the lines that wait), so that the log grows
    // past the checkpoint size.
    for (int i = 0; i < 1500; ++i) {
        log.logLine(QStringLiteral("line %1").arg(i), 1);
        // Waiting after every line stops the writer from batching them, so each one is its own
        // transaction.
        ASSERT_TRUE(log.waitUntilWritten());
    }
    // checkpoints() counts the checkpoints the log's own thread has run.
    ASSERT_TRUE(vc::testing::waitUntil([&] { return log.checkpoints() >= 1; }));
    // The database file alone, without its log, as a copy shows it.
    const QString alone = dir.filePath("alone.db");
    // Counts the rows in a copy of Log.db taken without its -wal file, so only rows already folded
    // into the main file are seen.
    auto linesInFile = [&] {
        QFile::remove(alone);
        if (!QFile::copy(dir.filePath("Log.db"), alone)) return 0;
        // Read-write: a database in WAL mode opens only where its shared memory file can be made.
        sqlite3 *h = nullptr;
        sqlite3_stmt *st = nullptr;
        int count = 0;
        if (sqlite3_open_v2(alone.toUtf8(), &h, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
            sqlite3_prepare_v2(h, "SELECT count(*) FROM System", -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            count = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
        sqlite3_close(h);
        // Opening the copy creates its own side files, which are removed before the next attempt.
        for (const char *side : {"-wal", "-shm"}) QFile::remove(alone + QLatin1String(side));
        return count;
    };
    // Retried until at least 1000 of the 1500 lines sit in the main file. The failure message
    // gives the last count.
    EXPECT_TRUE(vc::testing::waitUntil([&] { return linesInFile() >= 1000; })) << linesInFile();
    ASSERT_TRUE(log.waitUntilWritten());
    // Through a normal connection, with the write-ahead log, all 1500 rows are visible.
    EXPECT_EQ(rows(dir.filePath("Log.db"), "SELECT count(*) FROM System"), (QList<QStringList>{{"1500"}}));
}

TEST(EventLogFailure, LinesStillShowAndTheFailureIsReportedOnce) {
    QTemporaryDir dir;
    EventLog log;
    QSignalSpy spy(&log, &EventLog::lineLogged);
    // The folder does not exist, so opening fails and must be reported as a line.
    log.open(dir.filePath("no/such/folder/Log.db"));
    auto texts = [&] {
        QStringList out;
        for (const auto &args : spy) out << args[0].value<LogLine>().text;
        return out;
    };
    ASSERT_TRUE(vc::testing::waitUntil([&] { return !texts().filter(QStringLiteral("Event database")).isEmpty(); }));
    log.logLine(QStringLiteral("first"), 2);
    log.logLine(QStringLiteral("second"), 2);
    log.reopenIfClosed();
    // The lines cannot be written, so waiting times out and returns false.
    ASSERT_FALSE(log.waitUntilWritten(300));
    // Delivers the lineLogged emissions still queued, so spy holds every line before counting.
    QCoreApplication::processEvents();
    // One report for the failed open, however many rows wait and retries fail; the lines
    // themselves are shown.
    EXPECT_FALSE(log.isOpen());
    // Both the queued rows and the retry failed again, yet the report appears only once.
    EXPECT_EQ(texts().filter(QStringLiteral("Event database")).size(), 1) << texts().join('\n').toStdString();
    EXPECT_TRUE(texts().contains(QStringLiteral("first")));
    EXPECT_TRUE(texts().contains(QStringLiteral("second")));
}

TEST(EventLogFailure, AFolderThatAppearsLaterIsUsedAtTheNextRetry) {
    QTemporaryDir dir;
    EventLog log;
    QSignalSpy spy(&log, &EventLog::lineLogged);
    const QString path = dir.filePath("later/Log.db");
    log.open(path);
    // The first signal is the report of the failed open.
    ASSERT_TRUE(vc::testing::waitUntil([&] { return spy.size() == 1; }));
    log.logLine(QStringLiteral("held"), 2);  // no database yet: the row waits for one
    log.reopenIfClosed();  // still no folder: nothing new is said
    EXPECT_FALSE(log.waitUntilWritten(300));
    QCoreApplication::processEvents();
    // Two signals: the open failure and "held" itself; the failed retry added none.
    EXPECT_EQ(spy.size(), 2);  // the failed open and the line "held"
    ASSERT_TRUE(QDir().mkpath(dir.filePath("later")));
    log.reopenIfClosed();
    // The retry finds the folder, opens, and emits a third line saying the log is open again.
    ASSERT_TRUE(vc::testing::waitUntil([&] { return log.isOpen() && spy.size() == 3; }));
    EXPECT_TRUE(spy.last()[0].value<LogLine>().text.contains(QStringLiteral("open again")));
    log.logLine(QStringLiteral("kept"), 2);
    ASSERT_TRUE(log.waitUntilWritten());
    // The row held while the database was closed is written before the later one.
    EXPECT_EQ(rows(path, "SELECT Msg FROM System"),
              (QList<QStringList>{{QStringLiteral("** held")}, {QStringLiteral("** kept")}}));
}

TEST(EventLogFailure, ADamagedDatabaseIsMovedAsideNeverOverwritten) {
    // Pinned to whole seconds, so the name of the moved file is predictable.
    vc::Clock::setForTesting([] { return QDateTime(QDate(2026, 3, 7), QTime(14, 25, 30)); });
    QTemporaryDir dir;
    const QString path = dir.filePath("Log.db");
    // The text is repeated 200 times to give a file of several kilobytes that must survive byte
    // for byte.
    const QByteArray garbage = QByteArray("not a database, but the operator's only copy").repeated(200);
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(garbage);
    }
    EventLog log;
    QSignalSpy spy(&log, &EventLog::lineLogged);
    log.open(path);
    log.logAlarm(QStringLiteral("1"), QStringLiteral("P"), QStringLiteral("a.jpg"));
    ASSERT_TRUE(log.waitUntilWritten());
    ASSERT_TRUE(vc::testing::waitUntil([&] { return spy.size() >= 1; }));
    vc::Clock::setForTesting({});

    // The damaged file is renamed to its path plus ".corrupt-" and the pinned time as
    // yyyyMMdd-hhmmss.
    QFile aside(path + ".corrupt-20260307-142530");
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    EXPECT_EQ(aside.readAll(), garbage);
    // A fresh database at the original path holds the alarm logged after the open.
    EXPECT_EQ(rows(path, "SELECT Camera, File FROM Camera"), (QList<QStringList>{{"1", "a.jpg"}}));
    // The damage report is the only line emitted.
    ASSERT_EQ(spy.size(), 1);
    EXPECT_TRUE(spy[0][0].value<LogLine>().text.contains(QStringLiteral("damaged")));
}

TEST(EventLogFiles, CreatedForTheOwnerOnlyWhateverTheUmask) {
    QTemporaryDir dir;
    // Umask 022 would normally leave new files readable by all (0644). The log must still make
    // them 0600.
    const mode_t before = ::umask(022);
    {
        EventLog log;
        log.open(dir.filePath("Log.db"));
        log.logLine(QStringLiteral("x"), 1);
        ASSERT_TRUE(log.waitUntilWritten());
        // The -wal file exists because the log writes in write-ahead mode.
        for (const char *name : {"Log.db", "Log.db-wal"}) {
            struct stat st {};
            ASSERT_EQ(::stat(QFile::encodeName(dir.filePath(name)).constData(), &st), 0) << name;
            EXPECT_EQ(st.st_mode & 0777, 0600u) << name;
        }
    }
    ::umask(before);
}
