/*
 * Tests how the event log brings the schema of an existing database up to date. An older database
 * without indexes gains them and the current user_version and keeps its rows. Opening again
 * changes nothing, and a database with a higher version is written to but not migrated. A failing
 * step leaves the version untouched. Each check reads or writes through its own short-lived
 * connection, separate from the log's.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QTemporaryDir>

#include "eventlog/event_log.h"
#include "eventlog/event_schema.h"
#include "support/wait.h"

namespace {

// Returns the given column of every result row, or an empty list if the file cannot be opened
// read-only.
QStringList column(const QString &db, const char *sql, int index = 0) {
    sqlite3 *h = nullptr;
    QStringList out;
    if (sqlite3_open_v2(db.toUtf8(), &h, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return out;
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(h, sql, -1, &st, nullptr);
    while (st && sqlite3_step(st) == SQLITE_ROW)
        out << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, index)));
    sqlite3_finalize(st);
    sqlite3_close(h);
    return out;
}

// An assertion failure here leaves only this helper, so the calling test carries on after the
// failure is recorded.
void exec(const QString &db, const char *sql) {
    sqlite3 *h = nullptr;
    ASSERT_EQ(sqlite3_open(db.toUtf8(), &h), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(h, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(h);
    sqlite3_close(h);
}

// Index names sorted, so the expected lists can be compared directly.
const char *kIndexes = "SELECT name FROM sqlite_master WHERE type = 'index' ORDER BY name";

}  // namespace

TEST(EventSchema, AnOlderDatabaseGetsTheIndexesAndKeepsItsRows) {
    QTemporaryDir dir;
    const QString db = dir.filePath("Log.db");
    // The layout before the indexes: the three tables, the storage manager's index, rows.
    exec(db,
         "CREATE TABLE System (Grade INTEGER, Time TEXT, Msg TEXT, TimeCode TEXT);"
         "CREATE TABLE Camera (Time TEXT, TimeCode TEXT, Camera TEXT, Type TEXT, File TEXT);"
         "CREATE TABLE Sensor (Time TEXT, TimeCode TEXT, Sid TEXT, Sname TEXT, Remarks TEXT);"
         "CREATE INDEX Camera_Time ON Camera (Time);"
         "INSERT INTO System VALUES (5, '2026-01-01 10:00:00.000', '***** old alarm', '20260101100000');"
         "INSERT INTO Camera VALUES ('2026-01-01 10:00:01.000', '20260101100001', '1', 'P', '/v/frame/V1.jpg');"
         "INSERT INTO Sensor VALUES ('2026-01-01 10:00:02.000', '20260101100002', '0', 'door', 'opened');");
    // Version 0 marks a database no migration has touched.
    ASSERT_EQ(column(db, "PRAGMA user_version"), QStringList{"0"});

    vc::EventLog log;
    log.open(db);
    log.logLine("new line", vc::grade::Notice);
    ASSERT_TRUE(log.waitUntilWritten());
    // The storage manager's Camera_Time index is kept; the other three are added beside it.
    EXPECT_EQ(column(db, kIndexes), (QStringList{"Camera_Camera_Time", "Camera_Time", "Sensor_Time", "System_Time"}));
    EXPECT_EQ(column(db, "PRAGMA user_version"), QStringList{QString::number(vc::kEventSchemaVersion)});
    // The old row keeps its place ahead of the new one, which gets the grade-1 marker "* ".
    EXPECT_EQ(column(db, "SELECT Msg FROM System ORDER BY rowid"), (QStringList{"***** old alarm", "* new line"}));
    EXPECT_EQ(column(db, "SELECT File FROM Camera"), QStringList{"/v/frame/V1.jpg"});
    EXPECT_EQ(column(db, "SELECT Sname FROM Sensor"), QStringList{"door"});
    // The browser's newest-first listing of a table walks its index.
    EXPECT_TRUE(column(db, "EXPLAIN QUERY PLAN SELECT rowid FROM System WHERE Time < '2027' ORDER BY Time DESC", 3)
                    .join(' ')
                    .contains("System_Time"));
}

TEST(EventSchema, OpeningAgainChangesNothingAndANewerDatabaseIsLeftAlone) {
    QTemporaryDir dir;
    const QString db = dir.filePath("Log.db");
    {
        vc::EventLog log;
        log.open(db);
        log.logLine("first", vc::grade::Notice);
        ASSERT_TRUE(log.waitUntilWritten());
    }
    {
        vc::EventLog log;
        log.open(db);
        // This second open only waits until the log is open and logs nothing, so the row and index
        // counts below show it changed nothing.
        ASSERT_TRUE(vc::testing::waitUntil([&] { return log.isOpen(); }));
    }
    EXPECT_EQ(column(db, "SELECT count(*) FROM System"), QStringList{"1"});
    EXPECT_EQ(column(db, kIndexes).size(), 4);
    // A version above the program's own and a dropped index simulate a database from a later
    // program.
    exec(db, "PRAGMA user_version = 99; DROP INDEX System_Time;");
    vc::EventLog log;
    log.open(db);  // a later program's database is still written to
    log.logLine("second", vc::grade::Notice);
    ASSERT_TRUE(log.waitUntilWritten());
    // Writing to it leaves the higher version as it was.
    EXPECT_EQ(column(db, "PRAGMA user_version"), QStringList{"99"});
    EXPECT_EQ(column(db, "SELECT count(*) FROM System"), QStringList{"2"});
}

TEST(EventSchema, AFailedStepLeavesTheVersionForTheNextTry) {
    QTemporaryDir dir;
    const QString db = dir.filePath("Log.db");
    // An object of a step's index name that is no index makes the step fail.
    exec(db, "CREATE TABLE Camera_Camera_Time (x);");
    sqlite3 *h = nullptr;
    ASSERT_EQ(sqlite3_open(db.toUtf8(), &h), SQLITE_OK);
    char *error = nullptr;
    // Called directly on its own connection. The error text it returns is freed with sqlite3_free.
    EXPECT_NE(vc::migrateEventSchema(h, &error), SQLITE_OK);
    sqlite3_free(error);
    sqlite3_close(h);
    EXPECT_EQ(column(db, "PRAGMA user_version"), QStringList{"0"});
    // The step's earlier indexes were rolled back with it.
    EXPECT_EQ(column(db, "SELECT name FROM sqlite_master WHERE name IN ('System_Time', 'Sensor_Time')"), QStringList{});
}
