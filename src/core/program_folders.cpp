/*
 * at() makes a folder absolute, against the current directory, and ends it with a slash.
 */
#include "core/program_folders.h"

#include <QDir>

namespace vc {

QString withTrailingSlash(const QString &path) {
    return path.endsWith(u'/') ? path : path + u'/';
}

ProgramFolders ProgramFolders::at(const QString &folder) {
    return ProgramFolders{withTrailingSlash(QDir(folder).absolutePath())};
}

}  // namespace vc
