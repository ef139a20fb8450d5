#pragma once
// The Camera table of an event database as the tests read it: (camera, type, file) per row,
// oldest first.
#include <sqlite3.h>

#include <QList>
#include <QStringList>

namespace vc::testing {

inline QList<QStringList> cameraRows(const QString &db, const char *type = nullptr) {
    sqlite3 *h = nullptr;
    QList<QStringList> out;
    sqlite3_open_v2(db.toUtf8(), &h, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(h, "SELECT Camera, Type, File FROM Camera WHERE ?1 IS NULL OR Type = ?1 ORDER BY rowid", -1,
                       &st, nullptr);
    if (st && type) sqlite3_bind_text(st, 1, type, -1, SQLITE_TRANSIENT);
    while (st && sqlite3_step(st) == SQLITE_ROW) {
        QStringList r;
        for (int i = 0; i < 3; ++i) r << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, i)));
        out << r;
    }
    sqlite3_finalize(st);
    sqlite3_close(h);
    return out;
}

}  // namespace vc::testing
