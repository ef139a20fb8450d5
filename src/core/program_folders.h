#pragma once
// Where the station keeps its files: the program folder, which program_place.h chooses
// (VIGILCORE_HOME, the XDG data folder of an installed program, or the executable's folder
// in a build tree or a portable copy). Every folder path here ends with "/".
#include <QString>

namespace vc {

struct ProgramFolders {
    QString program;  // holds Profile/, Cache/, Lang/, Log.db and the instance lock
    QString profile() const { return program + QStringLiteral("Profile/"); }
    QString cache() const { return program + QStringLiteral("Cache/"); }
    QString emailCache() const { return cache() + QStringLiteral("email/"); }
    QString ftpCache() const { return cache() + QStringLiteral("ftp/"); }
    QString lang() const { return program + QStringLiteral("Lang/"); }
    QString database() const { return program + QStringLiteral("Log.db"); }
    QString systemFile() const { return profile() + QStringLiteral("system.dat"); }

    // The program folder of this process (chooseProgramPlace of its own facts; defined in
    // program_place.cpp, which knows the choice).
    static ProgramFolders fromEnvironment();
    static ProgramFolders at(const QString &folder);
};

// Ensures a folder path ends with "/".
QString withTrailingSlash(const QString &path);

}  // namespace vc
