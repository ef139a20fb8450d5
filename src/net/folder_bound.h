#pragma once
// Keeps a queue folder within bounds, so a server that stays away cannot fill the disk:
// the oldest files (by modification time) of the given patterns are deleted until at most
// `maxFiles` files and `maxBytes` bytes remain. File work: call it on a worker.
#include <QString>
#include <QStringList>

namespace vc {

struct FolderBound {
    int maxFiles = 500;
    qint64 maxBytes = 2'000'000'000;
};

// The names of the files deleted, oldest first.
QStringList boundFolder(const QString &folder, const QStringList &patterns, const FolderBound &bound);

}  // namespace vc
