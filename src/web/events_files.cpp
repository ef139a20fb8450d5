/*
 * Lists the folders a station's files may lie in: its current log folder, the program folder's
 * VCLog/ and each mounted volume's VCLog/.
 */
#include "web/events_files.h"

namespace vc {

QStringList stationLogFolders(const StationSnapshot &snapshot, const ProgramFolders &folders) {
    QStringList out;
    if (!snapshot.logFolder.isEmpty()) out << withTrailingSlash(snapshot.logFolder);
    out << folders.program + QStringLiteral("VCLog/");
    for (const VolumeSnapshot &volume : snapshot.volumes)
        if (!volume.mountPoint.isEmpty()) out << withTrailingSlash(volume.mountPoint) + QStringLiteral("VCLog/");
    // removeDuplicates keeps the first copy, so the current log folder stays first when it is also
    // one of the others.
    out.removeDuplicates();
    return out;
}

}  // namespace vc
