/*
 * Reads the Camera table, oldest first, through one read-only SQLite connection that `read` opens
 * lazily and keeps across calls until the caller's generation number changes or a statement cannot
 * be prepared.
 */
#include "eventlog/camera_row_reader.h"

#include <sqlite3.h>

#include <QFile>

namespace vc {

CameraRowReader::~CameraRowReader() { close(); }

void CameraRowReader::close() {
    if (db_) sqlite3_close(db_);
    db_ = nullptr;
}

bool CameraRowReader::read(const QString &path, int generation, int limit, QVector<CameraRow> *rows, QString *error) {
    // A new generation means the writer reopened the file, so the old connection is dropped. For
    // example, if the generation moves from 1 to 2, the reader closes and then opens the file
    // again below.
    if (generation != generation_) close();
    if (!db_) {
        // SQLite can hand back a connection even when opening fails, so `close` frees it.
        // `generation_` is set only after a successful open, so a failed open is tried again on
        // the next call.
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            *error = db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QStringLiteral("out of memory");
            close();
            return false;
        }
        generation_ = generation;
    }
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db_,
                           "SELECT rowid, Time, TimeCode, Camera, Type, File FROM Camera "
                           "ORDER BY Time ASC, rowid ASC LIMIT ?",
                           -1, &stmt, nullptr) != SQLITE_OK) {
        *error = QString::fromUtf8(sqlite3_errmsg(db_));
        close();
        return false;
    }
    // The `limit` placeholder bounds how many rows are read.
    sqlite3_bind_int(stmt, 1, limit);
    auto col = [stmt](int i) {
        // A NULL column gives a null text pointer, which becomes an empty QString.
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, i)));
    };
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
        rows->append(CameraRow{sqlite3_column_int64(stmt, 0), col(1), col(2), col(3), col(4), col(5)});
    sqlite3_finalize(stmt);
    // A step that ends in an error clears `rows` entirely, so the caller never gets a partial
    // list. The connection stays open for the next try.
    if (rc != SQLITE_DONE) {
        *error = QString::fromUtf8(sqlite3_errstr(rc));
        rows->clear();
        return false;
    }
    return true;
}

}  // namespace vc
