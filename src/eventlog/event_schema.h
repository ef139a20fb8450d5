#pragma once
// The event database's tables and indexes. A database of any earlier layout is brought up to
// date in place, step by step, its rows kept; PRAGMA user_version records the steps done.
struct sqlite3;

namespace vc {

// The layout this program writes: the last step of migrateEventSchema.
constexpr int kEventSchemaVersion = 1;

// Creates the three tables when missing and runs every step newer than the database's
// user_version, each in a transaction of its own. A database from a newer program (a higher
// user_version) is left as it is. Returns an SQLite result code; `error` (may be null) gets
// SQLite's message, to be freed with sqlite3_free.
int migrateEventSchema(sqlite3 *db, char **error);

}  // namespace vc
