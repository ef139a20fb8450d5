#include "camera/source_names.h"

#include <QDir>
#include <QFileInfo>

namespace vc {

QString stableNameOfNode(const QString &node, const QString &byIdFolder) {
    const QString target = QFileInfo(node).canonicalFilePath();
    if (target.isEmpty()) return node;
    QDir dir(byIdFolder);
    // Sorted, so a device with two links (a camera offering two interfaces) always gives
    // the same one.
    const QStringList links = dir.entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &link : links) {
        const QString path = dir.filePath(link);
        if (QFileInfo(path).canonicalFilePath() == target) return path;
    }
    return node;
}

int indexOfStableName(const QList<CaptureDevice> &video, const QString &name) {
    if (name.isEmpty()) return -1;
    for (int i = 0; i < video.size(); ++i)
        if (video[i].stableName == name) return i;
    return -1;
}

}  // namespace vc
