#pragma once
// The mail and FTP queues are cache folders the senders empty; alarms put copies there.
#include <QFile>
#include <QFileInfo>
#include <QString>

namespace vc {

// Copies `file` into a cache folder unless a file of that name waits there already:
// QFile::copy never replaces an existing file, so a waiting hand-over stays as it is.
inline bool copyIntoCache(const QString &file, const QString &cacheFolder) {
    return QFile::copy(file, cacheFolder + QFileInfo(file).fileName());
}

}  // namespace vc
