/*
 * Tests the volume layer. parseMountInfo and selectVolumes turn mountinfo text into local disk
 * roots, and longestRootOf maps a path to the longest root holding it. makeSystemVolumes builds
 * the layer from this machine's mounts, or from the folders listed in VIGILCORE_VOLUMES.
 * logFolderOf picks the folder for the log on a volume. Roots are returned with one trailing
 * slash. Each test unsets VIGILCORE_VOLUMES right after building the layer and still sees the
 * listed folders, so the variable is read at construction.
 */
#include "platform/volumes.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace vc {
namespace {

TEST(Volumes, MountTableGivesLocalDisksRootFirstOncePerDevice) {
    // By the expected result, proc, sysfs, tmpfs, nfs4, cifs and overlay are dropped. A bind of
    // one file from device 8:1, already listed as /, adds nothing, and \040 decodes to a space.
    // The ext4 disk on /mnt/old is hidden by the later cifs mount on the same point, and the
    // unparsable line is skipped. / comes first, then the rest in sorted order.
    const QByteArray mountinfo =
        "21 27 0:20 / /proc rw,relatime - proc proc rw\n"
        "22 27 0:21 / /sys rw,relatime - sysfs sysfs rw\n"
        "25 23 0:23 / /dev/shm rw,relatime - tmpfs tmpfs rw\n"
        "30 27 8:17 / /srv rw,relatime shared:5 - xfs /dev/sdb1 rw\n"
        "27 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
        "28 27 8:1 /etc/hosts /etc/hosts rw - ext4 /dev/sda1 rw\n"
        "29 27 0:30 / /run tmpfs rw - tmpfs tmpfs rw\n"
        "31 27 8:33 / /media/op/USB\\040STICK rw,nosuid - vfat /dev/sdc1 rw\n"
        "32 27 0:40 / /mnt/nas rw - nfs4 nas:/share rw\n"
        "33 27 0:41 / /var/lib/docker/overlay2/x/merged rw - overlay overlay rw\n"
        "34 27 8:2 / /home rw - btrfs /dev/sda2 rw\n"
        "35 27 8:49 / /mnt/old rw - ext4 /dev/sdd1 rw\n"
        "36 27 0:42 / /mnt/old rw - cifs //pc/c rw\n"  // hides the disk mounted below it
        "garbage line\n";

    const QStringList roots = selectVolumes(parseMountInfo(mountinfo));

    EXPECT_EQ(roots, (QStringList{"/", "/home/", "/media/op/USB STICK/", "/srv/"}));
}

TEST(Volumes, RootFilesystemCountsWhateverItsType) {
    // Overlay is dropped elsewhere, but as the root file system it stays.
    const QStringList roots = selectVolumes(parseMountInfo(
        "1 0 0:50 / / rw - overlay overlay rw\n2 1 0:51 / /data rw - ext4 /dev/vdb rw\n"));
    EXPECT_EQ(roots, (QStringList{"/", "/data/"}));
}

TEST(Volumes, VolumeOfAPathIsTheLongestRootHoldingIt) {
    const QStringList roots{"/", "/srv/", "/srv/cams/"};
    struct Case {
        const char *path;
        const char *root;
    };
    // A root matches only at a slash boundary: /srv/camsX/a is not under /srv/cams/, while /srv
    // without its slash still falls to /srv/. An empty path has no volume.
    for (const Case &c : {Case{"/srv/cams/VCLog/video/V0_1.avi", "/srv/cams/"},
                          Case{"/srv/camsX/a", "/srv/"}, Case{"/srv", "/srv/"},
                          Case{"/home/op", "/"}, Case{"", ""}})
        EXPECT_EQ(longestRootOf(QLatin1String(c.path), roots), QLatin1String(c.root)) << c.path;
    // When no root holds the path the answer is empty, with no fallback to /.
    EXPECT_EQ(longestRootOf(QStringLiteral("/home/op"), {"/srv/"}), QString());
}

TEST(Volumes, ThisMachineListsTheRootFilesystemFirstAndNotProc) {
    qunsetenv("VIGILCORE_VOLUMES");
    const auto layer = makeSystemVolumes();
    ASSERT_FALSE(layer->volumes().isEmpty());
    EXPECT_EQ(layer->volumes().first(), QStringLiteral("/"));
    EXPECT_EQ(layer->systemVolume(), QStringLiteral("/"));
    // A path on an unlisted mount has no volume, even though / is a prefix of it.
    EXPECT_EQ(layer->volumeOf(QStringLiteral("/proc/self/status")), QString());
    EXPECT_GT(layer->totalMb(QStringLiteral("/")), 0);
    EXPECT_GE(layer->freeMb(QStringLiteral("/")), 0);
}

TEST(Volumes, ListedFoldersReplaceTheMountedDisks) {
    QTemporaryDir tmp;
    const QString a = QDir(tmp.path()).filePath("a");
    const QString b = QDir(tmp.path()).filePath("b");
    QDir().mkpath(a + "/inner");
    QDir().mkpath(b);
    // The list is colon-separated: b, a with a trailing slash, a folder inside a, and a folder
    // that does not exist. By the expected result, each keeps its order, gets exactly one trailing
    // slash and stays listed even when missing.
    qputenv("VIGILCORE_VOLUMES", (b + ":" + a + "/:" + a + "/inner:" + tmp.path() + "/gone").toUtf8());
    const auto layer = makeSystemVolumes();
    qunsetenv("VIGILCORE_VOLUMES");

    EXPECT_EQ(layer->volumes(),
              (QStringList{b + "/", a + "/", a + "/inner/", tmp.path() + "/gone/"}));
    // A file not yet made maps to its volume by path alone, and the nested listed folder wins as
    // the longer root.
    EXPECT_EQ(layer->volumeOf(a + "/VCLog/video/not-yet.avi"), a + "/");
    EXPECT_EQ(layer->volumeOf(a + "/inner/VCLog/"), a + "/inner/");
    EXPECT_EQ(layer->volumeOf(QStringLiteral("/etc/passwd")), QString());
    // A relative path has no volume.
    EXPECT_EQ(layer->volumeOf(QStringLiteral("VCLog/")), QString());
    EXPECT_EQ(layer->systemVolume(), QString());  // "/" was not listed
    EXPECT_GT(layer->totalMb(a + "/"), 0);
    EXPECT_FALSE(layer->exists(tmp.path() + "/gone/"));
    // exists is false both for the listed folder that is missing and for /, which is a real folder
    // but not listed.
    EXPECT_FALSE(layer->exists(QStringLiteral("/")));
}

// Real small disks: tmpfs mounts, which only root may make.
class TmpfsVolumes : public ::testing::Test {
protected:
    void SetUp() override {
        // Without root the test is skipped rather than failed.
        if (::geteuid() != 0) GTEST_SKIP() << "mounting tmpfs needs root";
        ASSERT_TRUE(tmp.isValid());
        for (const char *size : {"size=8m", "size=16m"}) {
            // The folders are named v0 and v1 by how many are mounted so far.
            const QString dir = tmp.path() + QStringLiteral("/v%1").arg(mounted.size());
            QDir().mkpath(dir);
            // The size= option fixes each tmpfs size; the test expects the sizes back as 8 and 16
            // whole MB.
            ASSERT_EQ(::mount("tmpfs", QFile::encodeName(dir).constData(), "tmpfs", 0, size), 0);
            mounted.append(dir);
        }
    }
    void TearDown() override {
        // MNT_DETACH unmounts lazily, and TearDown runs before the QTemporaryDir member removes
        // the folders.
        for (const QString &dir : mounted) ::umount2(QFile::encodeName(dir).constData(), MNT_DETACH);
    }
    QTemporaryDir tmp;
    QStringList mounted;
};

TEST_F(TmpfsVolumes, FreeAndTotalSpaceAreThoseOfEachDisk) {
    qputenv("VIGILCORE_VOLUMES", mounted.join(u':').toUtf8());
    const auto layer = makeSystemVolumes();
    qunsetenv("VIGILCORE_VOLUMES");
    const QString v0 = mounted[0] + u'/', v1 = mounted[1] + u'/';
    ASSERT_EQ(layer->volumes(), (QStringList{v0, v1}));
    EXPECT_EQ(layer->totalMb(v0), 8);
    EXPECT_EQ(layer->totalMb(v1), 16);
    EXPECT_EQ(layer->freeMb(v0), 8);

    QFile f(v0 + "rec.avi");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Writing 3 × kBytesPerMb bytes takes v0 from 8 free MB to 5, v1 stays at 16, and removing the
    // file gives the 8 back.
    f.write(QByteArray(3 * kBytesPerMb, 'x'));
    f.close();
    EXPECT_EQ(layer->freeMb(v0), 5);
    EXPECT_EQ(layer->freeMb(v1), 16);
    EXPECT_EQ(layer->volumeOf(v0 + "rec.avi"), v0);
    // With an empty data folder and home, the writable root of v1 gets VCLog/ at its root.
    EXPECT_EQ(layer->logFolderOf(v1, QString(), QString()), v1 + "VCLog/");
    EXPECT_TRUE(layer->removeFile(v0 + "rec.avi"));
    EXPECT_EQ(layer->freeMb(v0), 8);
}

// The disk of the home folder keeps the log folder in the station's data folder; another
// disk at its root where the station may write there, else in a data folder of its own on
// that disk, else nowhere.
class ReadOnlyRoots : public VolumeLayer {
public:
    // Both volumes are fixed, so each case's answer depends only on which folders are writable and
    // which exist.
    QStringList volumes() const override { return {"/", "/home/"}; }
    qint64 freeBytes(const QString &) const override { return kBytesPerMb; }
    qint64 totalBytes(const QString &) const override { return kBytesPerMb; }
    // Matching is by exact string, so /home/op and /home/op/ count as different folders.
    bool canWrite(const QString &folder) const override { return writable.contains(folder); }
    bool folderExists(const QString &path) const override { return existing.contains(path); }
    QStringList writable;
    QStringList existing;
};

TEST(Volumes, LogFolderOfAVolume) {
    struct Case {
        const char *name;
        QStringList writable;
        QStringList existing;
        const char *root;
        const char *dataFolder;
        const char *home;
        const char *expected;
    };
    // userData lies inside the home folder, as a desktop user's data folder would.
    const char *userData = "/home/op/.local/share/vigilcore/";
    const Case cases[] = {
        {"RootWritable", {"/"}, {}, "/", "/opt/vc/", "/home/op", "/VCLog/"},
        {"ExistingLogFolderWritable", {"/VCLog/"}, {"/VCLog/"}, "/", "/opt/vc/", "/home/op", "/VCLog/"},
        {"ProgramFolder", {"/opt/vc/"}, {}, "/", "/opt/vc/", "/home/op", "/opt/vc/VCLog/"},
        {"HomeWhenProgramElsewhere", {"/home/op", "/opt/vc/"}, {}, "/home/", "/opt/vc/", "/home/op", "/home/op/VCLog/"},
        {"NowhereToWrite", {"/opt/vc/"}, {}, "/home/", "/opt/vc/", "/home/op", ""},
        {"NoVolume", {"/"}, {}, "", "/opt/vc/", "/home/op", ""},
        // A desktop user: never the root of the home disk, even where it may be written.
        {"HomeDiskTakesTheDataFolder", {"/home/", userData}, {"/home/", userData}, "/home/", userData, "/home/op",
         "/home/op/.local/share/vigilcore/VCLog/"},
        {"HomeDiskDataFolderNotMadeYet", {"/home/op"}, {"/home/op"}, "/home/", userData, "/home/op",
         "/home/op/.local/share/vigilcore/VCLog/"},
        {"OtherDiskClosedIsLeftOut", {"/home/op", userData}, {}, "/", userData, "/home/op", ""},
        // The service: home and data folder are /var/lib/vigilcore on the system disk.
        {"ServiceOnTheSystemDisk", {"/", "/var/lib/vigilcore/"}, {}, "/", "/var/lib/vigilcore/",
         "/var/lib/vigilcore", "/var/lib/vigilcore/VCLog/"},
        {"ServiceOtherDiskWritable", {"/home/", "/var/lib/vigilcore/"}, {}, "/home/", "/var/lib/vigilcore/",
         "/var/lib/vigilcore", "/home/VCLog/"},
    };
    // By these cases, a volume other than the home's gets its root VCLog/ when the root or an
    // existing VCLog/ is writable, else the data folder's when it is on that volume and writable.
    // The home's volume gets the data folder's VCLog/ when that folder lies on it and it or the
    // home folder is writable. It gets home/VCLog/ when the data folder is elsewhere and home is
    // writable. Otherwise, or with no volume, the answer is empty.
    for (const Case &c : cases) {
        ReadOnlyRoots layer;
        layer.writable = c.writable;
        layer.existing = c.existing;
        EXPECT_EQ(layer.logFolderOf(QLatin1String(c.root), QLatin1String(c.dataFolder), QLatin1String(c.home)),
                  QLatin1String(c.expected))
            << c.name;
    }
}

}  // namespace
}  // namespace vc
