#include "core/program_folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace vc {

QString withTrailingSlash(const QString &path) {
    return path.endsWith(u'/') ? path : path + u'/';
}

ProgramFolders ProgramFolders::at(const QString &folder) {
    return ProgramFolders{withTrailingSlash(QDir(folder).absolutePath())};
}

ProgramFolders ProgramFolders::fromEnvironment() {
    const QString home = qEnvironmentVariable("VIGILCORE_HOME");
    if (!home.isEmpty()) return at(home);
    return at(QCoreApplication::applicationDirPath());
}

}  // namespace vc
