#pragma once
// Writing a small file whole: readers see the old contents or the new, never half a file.
#include <QByteArray>
#include <QString>

namespace vc {

// Makes the file's folder when needed, then replaces the file by `data` through a temporary
// file renamed over it. False when the folder or the file cannot be written. Blocks: call it
// on a worker.
bool writeWholeFile(const QString &path, const QByteArray &data);

}  // namespace vc
