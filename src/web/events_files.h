#pragma once
// Where the console's stills and recordings may lie: a row's file is served only inside one
// of these folders (media_files.h checks it, links followed).
#include <QString>
#include <QStringList>

#include "core/program_folders.h"
#include "web/server_snapshot.h"

namespace vc {

// The folders the station records into or has recorded into: its log folder now, the
// program folder's VCLog/ and each volume's VCLog/ (the station moves between them as
// disks fill).
QStringList stationLogFolders(const StationSnapshot &snapshot, const ProgramFolders &folders);

}  // namespace vc
