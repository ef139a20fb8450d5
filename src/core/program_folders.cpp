#include "core/program_folders.h"

#include <QDir>

#include "core/program_place.h"

namespace vc {

QString withTrailingSlash(const QString &path) {
    return path.endsWith(u'/') ? path : path + u'/';
}

ProgramFolders ProgramFolders::at(const QString &folder) {
    return ProgramFolders{withTrailingSlash(QDir(folder).absolutePath())};
}

ProgramFolders ProgramFolders::fromEnvironment() {
    return chooseProgramPlace(programPlaceFacts()).folders;
}

}  // namespace vc
