// The storage manager on real small disks: tmpfs mounts named through VIGILCORE_VOLUMES.
// tmpfs takes memory only for what is written. A disk of 100 MB keeps 50 MB free.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "support/test_core.h"
#include "support/wait.h"
#include "platform/clock.h"
#include "platform/volumes.h"
#include "recording/storage_manager.h"
#include "storage_fakes.h"

namespace vc::test {
namespace {

class StorageOnTmpfs : public ::testing::Test {
protected:
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "mounting tmpfs needs root";
        ASSERT_TRUE(tmp.isValid());
        ctx.folders = ProgramFolders::at(tmp.path() + QStringLiteral("/program"));
        QDir().mkpath(ctx.folders.program);
        ctx.log.open(ctx.folders.database());
        ctx.settings.setValue(QStringLiteral("RB_storage_auto"), QStringLiteral("True"));
        now = QDateTime(QDate(2006, 1, 2), QTime(9, 0, 0));
        Clock::setForTesting([this] { return now; });
    }
    void TearDown() override {
        Clock::setForTesting({});
        for (const QString &dir : mounted) ::umount2(QFile::encodeName(dir).constData(), MNT_DETACH);
    }
    // Mounts a tmpfs of `sizeMb` and returns its root, ending with "/".
    QString disk(int sizeMb) {
        const QString dir = tmp.path() + QStringLiteral("/disk%1").arg(mounted.size());
        QDir().mkpath(dir);
        const QByteArray options = "size=" + QByteArray::number(sizeMb) + 'm';
        EXPECT_EQ(::mount("tmpfs", QFile::encodeName(dir).constData(), "tmpfs", 0, options.constData()), 0);
        mounted.append(dir);
        return dir + u'/';
    }
    // A recording file of `mb` MB with its Camera row, one second newer than the last.
    void record(const QString &path, int mb) {
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(mb * kBytesPerMb, 'v'));
        now = now.addSecs(1);
        ctx.log.logAlarm(QStringLiteral("0"), QStringLiteral("M"), path);
    }
    // One storage tick, to its end: the disk work runs on the storage worker.
    static bool tick(StorageManager &storage) {
        storage.storageTick();
        return vc::testing::waitUntil([&] { return !storage.tickRunning(); });
    }
    std::unique_ptr<VolumeLayer> volumes() {
        qputenv("VIGILCORE_VOLUMES", mounted.join(u':').toUtf8());
        auto layer = makeSystemVolumes();
        qunsetenv("VIGILCORE_VOLUMES");
        return layer;
    }

    QTemporaryDir tmp;
    QStringList mounted;
    QDateTime now;
    testing::TestCore ctx;
    FakeHost host;
};

TEST_F(StorageOnTmpfs, FullDiskMovesOnToTheNextDiskWithRoom) {
    const QString a = disk(100), b = disk(200);
    record(a + "VCLog/video/V0_060102_085000.avi", 60);  // under 40 MB left: full
    auto layer = volumes();
    StorageManager storage(seams(ctx), *layer, &host);
    ctx.logFolder.set(a + "VCLog/");
    host.record(0, RecordingHost::Recording::Manual, a + "VCLog/video/V0_060102_090000.avi");

    ASSERT_TRUE(tick(storage));

    EXPECT_EQ(ctx.logFolder.path(), b + "VCLog/");
    EXPECT_TRUE(QFileInfo(b + "VCLog/video").isDir());
    EXPECT_TRUE(QFileInfo(b + "VCLog/frame").isDir());
    EXPECT_EQ(host.starts, (QVector<FakeHost::Start>{{0, b + "VCLog/"}}));
    EXPECT_TRUE(QFile::exists(a + "VCLog/video/V0_060102_085000.avi"));
}

TEST_F(StorageOnTmpfs, EveryDiskFullEmptiesTheDiskOfTheOldestRecordingsAndMovesThere) {
    const QString a = disk(100), b = disk(110);
    const QString old1 = b + "VCLog/video/V0_060101_080000.avi";
    const QString old2 = b + "VCLog/frame/V0_060101_080001.jpg";
    const QString onA = a + "VCLog/video/V0_060101_090000.avi";
    const QString newer = b + "VCLog/video/V0_060101_100000.avi";
    record(old1, 10);
    record(old2, 10);
    record(onA, 55);
    record(newer, 45);  // b: under 45 MB left, a: under 45 MB left; both full
    auto layer = volumes();
    StorageManager storage(seams(ctx), *layer, &host);
    ctx.logFolder.set(a + "VCLog/");
    host.record(1, RecordingHost::Recording::Manual, a + "VCLog/video/V1_060102_090000.avi");

    ASSERT_TRUE(tick(storage));

    EXPECT_FALSE(QFile::exists(old1));
    EXPECT_FALSE(QFile::exists(old2));
    EXPECT_TRUE(QFile::exists(onA));
    EXPECT_TRUE(QFile::exists(newer));
    QStringList left;
    for (const CameraRow &r : ctx.log.oldestCameraRows(10)) left.append(r.file);
    EXPECT_EQ(left, (QStringList{onA, newer}));
    EXPECT_EQ(ctx.logFolder.path(), b + "VCLog/");
    EXPECT_EQ(host.starts, (QVector<FakeHost::Start>{{1, b + "VCLog/"}}));
}

}  // namespace
}  // namespace vc::test
