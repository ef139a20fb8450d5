/*
 * Maps an event row to a file the server may send. findMediaFile opens the event database
 * read-only, reads the row's File and Type, and sorts the result into found, missing, outside the
 * folders, no row or database fault. insideFolders checks containment on canonical paths, and
 * httpStatus turns the outcome into a reply code.
 */
#include "web/media_files.h"

#include <QDir>
#include <QFileInfo>
#include <sqlite3.h>

namespace vc {

namespace {

constexpr int kBusyMs = 1000;  // a writer's checkpoint never holds a reader of a WAL database long

}  // namespace

int MediaFile::httpStatus() const {
    switch (outcome) {
    case Outcome::Found: return 200;
    case Outcome::DatabaseError: return 503;
    // Missing, Outside and NoSuchRow all give 404, so a client cannot tell a refused row from an
    // absent one.
    default: return 404;
    }
}

bool insideFolders(const QString &file, const QStringList &folders) {
    // canonicalFilePath resolves links and is empty for a path that does not exist, so a dangling
    // path is refused.
    const QString real = QFileInfo(file).canonicalFilePath();
    if (real.isEmpty()) return false;
    for (const QString &folder : folders) {
        const QString root = QFileInfo(folder).canonicalFilePath();
        // The added slash keeps /logs2/x from matching the folder /logs, and a path equal to the
        // folder itself never matches.
        if (!root.isEmpty() && real.startsWith(root + QLatin1Char('/'))) return true;
    }
    return false;
}

MediaFile findMediaFile(const QString &database, qint64 row, const QStringList &folders) {
    MediaFile m;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(database.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        m.outcome = MediaFile::Outcome::DatabaseError;
        // A handle can come back even when opening fails, so its message is used when there is
        // one, and it is closed either way.
        m.error = QString::fromUtf8(db ? sqlite3_errmsg(db) : "cannot open the event database");
        sqlite3_close(db);
        return m;
    }
    sqlite3_busy_timeout(db, kBusyMs);
    sqlite3_stmt *query = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT File, Type FROM Camera WHERE rowid = ?", -1, &query, nullptr) != SQLITE_OK) {
        m.outcome = MediaFile::Outcome::DatabaseError;
        m.error = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_close(db);
        return m;
    }
    sqlite3_bind_int64(query, 1, row);
    const int step = sqlite3_step(query);
    if (step == SQLITE_ROW) {
        const auto text = [&](int column) {
            return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(query, column)));
        };
        const QString file = text(0);
        m.type = text(1);
        if (file.isEmpty() || !QFileInfo::exists(file)) {
            m.outcome = MediaFile::Outcome::Missing;
            m.error = QStringLiteral("row %1: no file %2").arg(row).arg(file);
        } else if (!QDir::isAbsolutePath(file) || !insideFolders(file, folders)) {
            m.outcome = MediaFile::Outcome::Outside;
            m.error = QStringLiteral("row %1: %2 lies outside the log folder").arg(row).arg(file);
        } else {
            m.outcome = MediaFile::Outcome::Found;
            // The path returned is the canonical one that passed insideFolders, not the row's
            // text.
            m.path = QFileInfo(file).canonicalFilePath();
        }
    } else if (step == SQLITE_DONE) {
        m.outcome = MediaFile::Outcome::NoSuchRow;
    } else {
        m.outcome = MediaFile::Outcome::DatabaseError;
        m.error = QString::fromUtf8(sqlite3_errmsg(db));
    }
    sqlite3_finalize(query);
    sqlite3_close(db);
    return m;
}

}  // namespace vc
