#pragma once
// The file of a recording or still, found only by its row in the Camera table of Log.db and
// given only when it lies inside one of the station's log folders. A request never names a
// path; a row that points elsewhere (an edited database, a link out of the folder) is
// refused like a row that does not exist. Reads the database: call it on a worker.
#include <QString>
#include <QStringList>

namespace vc {

struct MediaFile {
    enum class Outcome { Found, NoSuchRow, Outside, Missing, DatabaseError };
    Outcome outcome = Outcome::NoSuchRow;
    QString path;   // Found: the file's canonical path
    QString type;   // the row's Type: "M" a recording, "P" a still
    QString error;  // what went wrong, for the log (never shown to the client)
    bool found() const { return outcome == Outcome::Found; }
    int httpStatus() const;  // 200, 404 (no row, no file, outside), 503 (database)
};

// `folders` are the log folders a file may lie in (symlinks resolved on both sides).
MediaFile findMediaFile(const QString &database, qint64 row, const QStringList &folders);

// Whether `file` lies inside one of `folders` once links are resolved (false when it does
// not exist).
bool insideFolders(const QString &file, const QStringList &folders);

}  // namespace vc
