// Where a station keeps its data: beside the program in a build tree, in the XDG data
// folder when installed, VIGILCORE_HOME above both; and the first start of an installed
// station seeded from its shared files.
#include "core/program_place.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace vc {
namespace {

// Each row gives chooseProgramPlace one set of facts and names the folder, origin and shared-files
// folder it must pick. Across the rows, a non-empty first fact wins with the Environment origin.
// Otherwise a writable program folder with no shared files beside it is used as it stands. Failing
// that, the data goes under an absolute XDG data home, or under the home's .local/share, with
// vigilcore/ added.
TEST(ProgramPlace, ChoiceOfTheProgramFolder) {
    // Expected folders end in a slash, and an empty shared value means that no shared files were
    // found.
    struct Case {
        const char *name;
        ProgramPlaceFacts facts;
        const char *folder;
        ProgramFolderOrigin origin;
        const char *shared;
    };
    // The trailing slash matters because the same string is both a fact and, unchanged, the
    // expected sharedFiles.
    const QString share = QStringLiteral("/usr/share/vigilcore/");
    const Case cases[] = {
        {"BuildTree", {"", "/src/vc/build", true, "", "", "/home/op"}, "/src/vc/build/",
         ProgramFolderOrigin::ProgramDirectory, ""},
        {"InstalledForAUser", {"", "/usr/bin", false, share, "", "/home/op"}, "/home/op/.local/share/vigilcore/",
         ProgramFolderOrigin::UserData, "/usr/share/vigilcore/"},
        // root may write /usr/bin; the shared files beside it still mark an installation.
        {"InstalledRunByRoot", {"", "/usr/bin", true, share, "", "/root"}, "/root/.local/share/vigilcore/",
         ProgramFolderOrigin::UserData, "/usr/share/vigilcore/"},
        {"ReadOnlyCopyWithoutSharedFiles", {"", "/opt/vigilcore", false, "", "", "/home/op"},
         "/home/op/.local/share/vigilcore/", ProgramFolderOrigin::UserData, ""},
        {"XdgDataHome", {"", "/usr/bin", false, share, "/data/op", "/home/op"}, "/data/op/vigilcore/",
         ProgramFolderOrigin::UserData, "/usr/share/vigilcore/"},
        {"RelativeXdgDataHomeIgnored", {"", "/usr/bin", false, share, "data", "/home/op"},
         "/home/op/.local/share/vigilcore/", ProgramFolderOrigin::UserData, "/usr/share/vigilcore/"},
        {"ServiceHome", {"/var/lib/vigilcore", "/usr/bin", false, share, "", "/var/lib/vigilcore"},
         "/var/lib/vigilcore/", ProgramFolderOrigin::Environment, "/usr/share/vigilcore/"},
        {"HomeInABuildTree", {"/tmp/station", "/src/vc/build", true, "", "", "/home/op"}, "/tmp/station/",
         ProgramFolderOrigin::Environment, ""},
    };
    // The loop has no SCOPED_TRACE, so each expectation streams the case name to tell failing rows
    // apart.
    for (const Case &c : cases) {
        const ProgramPlace place = chooseProgramPlace(c.facts);
        EXPECT_EQ(place.folders.program, QLatin1String(c.folder)) << c.name;
        EXPECT_EQ(place.origin, c.origin) << c.name;
        EXPECT_EQ(place.sharedFiles, QLatin1String(c.shared)) << c.name;
    }
}

// Only a folder whose parent holds share/vigilcore yields shared files. A share/vigilcore inside
// the given folder, as in the build case, does not count.
TEST(ProgramPlace, SharedFilesAreThoseBesideAnInstalledBinFolder) {
    // The temporary folder, and everything made under it, is removed when the test ends.
    QTemporaryDir tmp;
    const QString root = tmp.path();
    QDir().mkpath(root + "/usr/bin");
    QDir().mkpath(root + "/usr/share/vigilcore");
    QDir().mkpath(root + "/opt/bin");
    QDir().mkpath(root + "/build/share/vigilcore");

    // root is absolute, so the answer is that path plus usr/share/vigilcore/, ending in a slash.
    EXPECT_EQ(installedShareOf(root + "/usr/bin"), root + "/usr/share/vigilcore/");
    EXPECT_EQ(installedShareOf(root + "/opt/bin"), QString()) << "no shared files beside it";
    EXPECT_EQ(installedShareOf(root + "/build"), QString()) << "a build tree is no bin folder";
}

// Parent folders are made first, so a path several levels deep can be written in one call. A
// failed open ends only this helper, not the calling test.
void writeFile(const QString &path, const QByteArray &bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A file that cannot be opened reads as empty, so a missing copy fails the comparison instead of
// stopping the test.
QByteArray readFile(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The shipped files land in two folders: lang/ goes into lang(), sounds/ and map/ go into
// profile(), and help/ goes nowhere.
TEST(ProgramPlace, SeedingCopiesWhatIsMissingAndKeepsTheOperatorsFiles) {
    QTemporaryDir tmp;
    const QString share = tmp.path() + "/share/";
    writeFile(share + "lang/default.lan", "shipped default");
    writeFile(share + "lang/Deutsch.lan", "shipped German");
    writeFile(share + "sounds/cam0.wav", "shipped alert 0");
    writeFile(share + "sounds/Sen1.wav", "shipped sensor 1");
    writeFile(share + "map/FloorMap.jpg", "shipped map");
    writeFile(share + "help/General.html", "not for the program folder");
    // folders holds only paths here; the data folder first exists when writeFile makes the lang
    // folder below it.
    const ProgramFolders folders = ProgramFolders::at(tmp.path() + "/data");
    // The operator chose German: the active language file is theirs.
    writeFile(folders.lang() + "default.lan", "chosen German");

    // Five files qualify: two .lan, two .wav and one .jpg. default.lan already exists, so 4 are
    // copied and the operator's file is left alone.
    EXPECT_EQ(seedProgramFolder(folders, share), 4);

    EXPECT_EQ(readFile(folders.lang() + "default.lan"), "chosen German");
    EXPECT_EQ(readFile(folders.lang() + "Deutsch.lan"), "shipped German");
    EXPECT_EQ(readFile(folders.profile() + "cam0.wav"), "shipped alert 0");
    EXPECT_EQ(readFile(folders.profile() + "Sen1.wav"), "shipped sensor 1");
    EXPECT_EQ(readFile(folders.profile() + "FloorMap.jpg"), "shipped map");
    // Help pages stay with the shared files; they appear neither in the profile folder nor at the
    // top of the program folder.
    EXPECT_FALSE(QFile::exists(folders.profile() + "General.html"));
    EXPECT_FALSE(QFile::exists(folders.program + "General.html"));
    // The copies may be replaced by the operator.
    EXPECT_TRUE(QFileInfo(folders.profile() + "FloorMap.jpg").permissions() & QFileDevice::WriteOwner);

    // The operator replaces a copy, and a second seeding neither counts it nor writes over it.
    writeFile(folders.profile() + "cam0.wav", "the operator's alert");
    EXPECT_EQ(seedProgramFolder(folders, share), 0) << "a second start copies nothing";
    EXPECT_EQ(readFile(folders.profile() + "cam0.wav"), "the operator's alert");
    // An empty shared path seeds nothing and is not treated as an error.
    EXPECT_EQ(seedProgramFolder(folders, QString()), 0) << "a build tree has no shared files";
}

}  // namespace
}  // namespace vc
