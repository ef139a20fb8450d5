/*
 * Replaces a file in one step through QSaveFile, making its folder first, so a failed or short
 * write leaves the old contents.
 */
#include "platform/whole_file.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace vc {

bool writeWholeFile(const QString &path, const QByteArray &data) {
    if (!QDir().mkpath(QFileInfo(path).path())) return false;
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    // A short write cancels the save, so nothing replaces the old file.
    if (f.write(data) != data.size()) {
        f.cancelWriting();
        return false;
    }
    return f.commit();
}

}  // namespace vc
