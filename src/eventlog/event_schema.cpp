#include "eventlog/event_schema.h"

#include <sqlite3.h>

namespace vc {
namespace {

constexpr const char *kTables =
    "CREATE TABLE IF NOT EXISTS System (Grade INTEGER, Time TEXT, Msg TEXT, TimeCode TEXT);"
    "CREATE TABLE IF NOT EXISTS Camera (Time TEXT, TimeCode TEXT, Camera TEXT, Type TEXT, File TEXT);"
    "CREATE TABLE IF NOT EXISTS Sensor (Time TEXT, TimeCode TEXT, Sid TEXT, Sname TEXT, Remarks TEXT);"
    "CREATE INDEX IF NOT EXISTS Camera_Time ON Camera (Time);";

// Step n brings a database from user_version n - 1 to n.
constexpr const char *kSteps[kEventSchemaVersion] = {
    // 1: the event browser lists every table newest first and one camera's rows by time.
    "CREATE INDEX IF NOT EXISTS System_Time ON System (Time);"
    "CREATE INDEX IF NOT EXISTS Sensor_Time ON Sensor (Time);"
    "CREATE INDEX IF NOT EXISTS Camera_Camera_Time ON Camera (Camera, Time);",
};

int userVersion(sqlite3 *db, int *version) {
    sqlite3_stmt *stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &stmt, nullptr);
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW) {
            *version = sqlite3_column_int(stmt, 0);
            rc = SQLITE_OK;
        }
    }
    sqlite3_finalize(stmt);
    return rc;
}

}  // namespace

int migrateEventSchema(sqlite3 *db, char **error) {
    int rc = sqlite3_exec(db, kTables, nullptr, nullptr, error);
    if (rc != SQLITE_OK) return rc;
    int version = 0;
    rc = userVersion(db, &version);
    if (rc != SQLITE_OK) return rc;
    // A database at version 0 runs step 1 only. One at version 1 or above runs no step, so a
    // database from a newer program is left alone.
    for (int step = version + 1; step <= kEventSchemaVersion; ++step) {
        rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, error);
        if (rc != SQLITE_OK) return rc;
        rc = sqlite3_exec(db, kSteps[step - 1], nullptr, nullptr, error);
        if (rc == SQLITE_OK) {
            // The step number is ours, never outside text: formatting it into the pragma is safe.
            char *sql = sqlite3_mprintf("PRAGMA user_version = %d", step);
            rc = sqlite3_exec(db, sql, nullptr, nullptr, error);
            sqlite3_free(sql);
        }
        if (rc != SQLITE_OK) {
            // The rollback's own result is ignored; the step's error code is what is returned.
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            return rc;
        }
        rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, error);
        if (rc != SQLITE_OK) return rc;
    }
    return SQLITE_OK;
}

}  // namespace vc
