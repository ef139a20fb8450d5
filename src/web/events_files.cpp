#include "web/events_files.h"

#include <QDir>
#include <QFileInfo>

namespace vc {

QStringList stationLogFolders(const StationSnapshot &snapshot, const ProgramFolders &folders) {
    QStringList out;
    if (!snapshot.logFolder.isEmpty()) out << withTrailingSlash(snapshot.logFolder);
    out << folders.program + QStringLiteral("VCLog/");
    for (const VolumeSnapshot &volume : snapshot.volumes)
        if (!volume.mountPoint.isEmpty()) out << withTrailingSlash(volume.mountPoint) + QStringLiteral("VCLog/");
    out.removeDuplicates();
    return out;
}

QString servableLogFile(const QString &file, const QStringList &logFolders) {
    if (file.isEmpty() || !QFileInfo(file).isAbsolute()) return {};
    const QFileInfo info(file);
    const QString real = info.canonicalFilePath();  // empty when it does not exist
    if (real.isEmpty() || !info.isFile()) return {};
    for (const QString &folder : logFolders) {
        const QString root = QFileInfo(folder).canonicalFilePath();
        if (root.isEmpty() || root == QLatin1String("/")) continue;  // never the whole disk
        if (real.startsWith(root + u'/')) return real;
    }
    return {};
}

}  // namespace vc
