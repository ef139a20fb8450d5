#pragma once
// Which files of the log the console hands out: a still or recording is asked for by its row
// in the Camera table, never by a path, and even then only when the row's file lies inside
// one of the station's log folders (the row could name any file: a database restored from
// elsewhere, or edited). Links are followed first, so a link inside the log folder that
// points outside it is refused too.
#include <QString>
#include <QStringList>

#include "core/program_folders.h"
#include "web/server_snapshot.h"

namespace vc {

// The folders the station records into or has recorded into: its log folder now, the
// program folder's VCLog/ and each volume's VCLog/ (the station moves between them as
// disks fill).
QStringList stationLogFolders(const StationSnapshot &snapshot, const ProgramFolders &folders);

// The file's real path when it exists and lies inside one of `logFolders`; empty otherwise.
QString servableLogFile(const QString &file, const QStringList &logFolders);

}  // namespace vc
