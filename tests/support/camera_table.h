#pragma once
// The tables of an event database as the tests read them; the Camera table as (camera, type,
// file) per row, oldest first.
#include <sqlite3.h>

#include <QList>
#include <QStringList>

namespace vc::testing {

// The rows of a query on an event database, each column as text; `bound` fills ?1 (none
// when null).
inline QList<QStringList> tableRows(const QString &db, const char *sql, int columns, const char *bound = nullptr) {
    sqlite3 *h = nullptr;
    QList<QStringList> out;
    if (sqlite3_open_v2(db.toUtf8(), &h, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(h);
        return out;
    }
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(h, sql, -1, &st, nullptr);
    if (st && bound) sqlite3_bind_text(st, 1, bound, -1, SQLITE_TRANSIENT);
    while (st && sqlite3_step(st) == SQLITE_ROW) {
        QStringList r;
        for (int i = 0; i < columns; ++i)
            r << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, i)));
        out << r;
    }
    sqlite3_finalize(st);
    sqlite3_close(h);
    return out;
}

inline QList<QStringList> cameraRows(const QString &db, const char *type = nullptr) {
    return tableRows(db, "SELECT Camera, Type, File FROM Camera WHERE ?1 IS NULL OR Type = ?1 ORDER BY rowid", 3, type);
}

}  // namespace vc::testing
