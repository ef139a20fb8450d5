/*
 * Trims a folder to its bound by walking the matching files newest first, keeping each file while
 * both the count and the running byte total stay within the bound, and deleting the rest.
 */
#include "net/folder_bound.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vc {

QStringList boundFolder(const QString &folder, const QStringList &patterns, const FolderBound &bound) {
    // Newest first: what is kept is counted from the front.
    const QFileInfoList files = QDir(folder).entryInfoList(patterns, QDir::Files | QDir::Hidden, QDir::Time);
    QStringList dropped;
    qint64 bytes = 0;
    int kept = 0;
    for (const QFileInfo &f : files) {
        // A file too big for the bytes left is dropped even when smaller, older ones are still
        // kept: with maxBytes 10 and sizes 6, 5, 3 newest first, 6 and 3 stay and 5 goes.
        if (kept < bound.maxFiles && bytes + f.size() <= bound.maxBytes) {
            ++kept;
            bytes += f.size();
            continue;
        }
        // Only files actually removed are listed, and prepending turns the newest-first walk into
        // oldest-first order.
        if (QFile::remove(f.filePath())) dropped.prepend(f.fileName());
    }
    return dropped;
}

}  // namespace vc
