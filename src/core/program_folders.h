#pragma once
// Where the station keeps its files. The program folder is the executable's folder (a
// portable install, as in a build tree) or VIGILCORE_HOME when set. Every folder path here
// ends with "/".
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

    // VIGILCORE_HOME, else the folder of the running program.
    static ProgramFolders fromEnvironment();
    static ProgramFolders at(const QString &folder);
};

// Ensures a folder path ends with "/".
QString withTrailingSlash(const QString &path);

}  // namespace vc
