/*
 * Finds the program folder from facts read out of the process and seeds it with shared files.
 * programPlaceFacts reads the environment and the executable's folder. chooseProgramPlace decides
 * from those facts alone, so a test can hand in its own. fromEnvironment chains the two, and
 * seedProgramFolder copies whatever the chosen folders lack.
 */
#include "core/program_place.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vc {

ProgramFolders ProgramFolders::fromEnvironment() {
    return chooseProgramPlace(programPlaceFacts()).folders;
}

namespace {

// Creating entries in a folder needs both write and search permission, hence W_OK with X_OK.
bool writable(const QString &folder) {
    return ::access(QFile::encodeName(folder).constData(), W_OK | X_OK) == 0;
}

// Existing targets are never overwritten and failed copies are skipped. The return counts only new
// files, each given `modes` whatever the source's mode. A missing source folder lists nothing and
// returns 0.
int copyFiles(const QString &from, const QStringList &patterns, const QString &to,
              QFileDevice::Permissions modes) {
    const QDir source(from);
    int copied = 0;
    for (const QString &name : source.entryList(patterns, QDir::Files)) {
        const QString target = QDir(to).filePath(name);
        if (QFileInfo::exists(target) || !QFile::copy(source.filePath(name), target)) continue;
        QFile::setPermissions(target, modes);
        ++copied;
    }
    return copied;
}

}  // namespace

ProgramPlace chooseProgramPlace(const ProgramPlaceFacts &facts) {
    ProgramPlace place;
    // The shared files are kept whatever the origin, so a VIGILCORE_HOME folder can be seeded too.
    place.sharedFiles = facts.installedShare;
    if (!facts.vigilcoreHome.isEmpty()) {
        place.origin = ProgramFolderOrigin::Environment;
        place.folders = ProgramFolders::at(facts.vigilcoreHome);
        return place;
    }
    // Either a share folder beside bin or an unwritable program folder counts as installed. A
    // writable build tree with no share stays beside the program.
    const bool installed = !facts.installedShare.isEmpty() || !facts.programDirectoryWritable;
    if (!installed) {
        place.origin = ProgramFolderOrigin::ProgramDirectory;
        place.folders = ProgramFolders::at(facts.programDirectory);
        return place;
    }
    // The XDG base directory rules: a relative XDG_DATA_HOME is invalid and ignored.
    const QString dataHome = QDir::isAbsolutePath(facts.xdgDataHome)
                                 ? facts.xdgDataHome
                                 : facts.home + QStringLiteral("/.local/share");
    // For example, with XDG_DATA_HOME unset or relative, the folder becomes
    // <home>/.local/share/vigilcore/.
    place.origin = ProgramFolderOrigin::UserData;
    place.folders = ProgramFolders::at(dataHome + QStringLiteral("/vigilcore"));
    return place;
}

QString installedShareOf(const QString &programDirectory) {
    const QDir bin(programDirectory);
    // Only a folder named exactly "bin" qualifies.
    if (bin.dirName() != QLatin1String("bin")) return QString();
    const QString share = QDir::cleanPath(bin.absoluteFilePath(QStringLiteral("../share/vigilcore")));
    return QFileInfo(share).isDir() ? withTrailingSlash(share) : QString();
}

ProgramPlaceFacts programPlaceFacts() {
    ProgramPlaceFacts facts;
    facts.vigilcoreHome = qEnvironmentVariable("VIGILCORE_HOME");
    facts.programDirectory = QCoreApplication::applicationDirPath();
    facts.programDirectoryWritable = writable(facts.programDirectory);
    facts.installedShare = installedShareOf(facts.programDirectory);
    facts.xdgDataHome = qEnvironmentVariable("XDG_DATA_HOME");
    facts.home = QDir::homePath();
    return facts;
}

QString originText(ProgramFolderOrigin origin) {
    switch (origin) {
    case ProgramFolderOrigin::Environment: return QStringLiteral("VIGILCORE_HOME");
    case ProgramFolderOrigin::ProgramDirectory: return QStringLiteral("the program's own folder");
    case ProgramFolderOrigin::UserData: return QStringLiteral("the XDG data folder of an installed program");
    }
    // Reached only by a value outside the three enumerators.
    return QString();
}

int seedProgramFolder(const ProgramFolders &folders, const QString &sharedFiles) {
    // Without a share folder nothing is created and 0 is returned.
    if (sharedFiles.isEmpty() || !QFileInfo(sharedFiles).isDir()) return 0;
    const QDir share(sharedFiles);
    const auto readable = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                          QFileDevice::ReadOther;
    // Both targets must exist first. If either cannot be made, nothing is copied.
    if (!QDir().mkpath(folders.lang()) || !QDir().mkpath(folders.profile())) return 0;
    int copied = copyFiles(share.filePath(QStringLiteral("lang")), {QStringLiteral("*.lan")}, folders.lang(), readable);
    // Voice alerts go straight into Profile/, beside the profile files, not into a subfolder.
    copied += copyFiles(share.filePath(QStringLiteral("sounds")), {QStringLiteral("*.wav")}, folders.profile(), readable);
    // The floor plan becomes the operator's own picture once replaced: private like the profile.
    copied += copyFiles(share.filePath(QStringLiteral("map")), {QStringLiteral("FloorMap.jpg")}, folders.profile(),
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return copied;
}

}  // namespace vc
