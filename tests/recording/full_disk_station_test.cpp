// The whole station recording onto a real small disk: a tmpfs mounted on the program folder
// (so Log.db lives on the full volume too), synthetic cameras, the storage tick on its own
// timer. Mounting needs root; without it the tests are skipped and say why.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <cerrno>
#include <fcntl.h>

#include "camera/capture_test_support.h"
#include "platform/volumes.h"
#include "recording/recording_control.h"
#include "recording/storage_pass.h"
#include "support/camera_table.h"
#include "support/station_fixture.h"

namespace vc::test {
namespace {

using vc::testing::StationFixture;

qint64 freeBytesOf(const QString &root) {
    struct statvfs st {};
    if (::statvfs(QFile::encodeName(root).constData(), &st) != 0) return -1;
    return qint64(st.f_bavail) * qint64(st.f_frsize);
}

// Files under `root` this process holds open although they were deleted.
QStringList deletedButOpen(const QString &root) {
    QStringList out;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString &fd : fds.entryList(QDir::NoDotAndDotDot | QDir::System | QDir::Files)) {
        char target[4096];
        const ssize_t n = ::readlink(QFile::encodeName(fds.filePath(fd)).constData(), target, sizeof target - 1);
        if (n <= 0) continue;
        const QString path = QString::fromLocal8Bit(target, int(n));
        if (path.startsWith(root) && path.endsWith(QLatin1String(" (deleted)"))) out.append(path);
    }
    return out;
}

class FullDiskStation : public ::testing::Test {
protected:
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "needs root to mount a small tmpfs (mount -t tmpfs -o size=...)";
    }
    void TearDown() override {
        if (!f) return;
        f->station.reset();  // captures close their files
        ::umount2(QFile::encodeName(root).constData(), MNT_DETACH);
        f.reset();
    }
    // A station on a tmpfs of `sizeMb` with `cameras` synthetic cameras, all recording.
    void start(int sizeMb, int cameras) {
        QStringList sources;
        for (int n = 0; n < cameras; ++n) sources.append(QStringLiteral("size=320x240&fps=25&jpeg=1&noise=6"));
        bool mounted = false;
        f = std::make_unique<StationFixture>(sources, [&](const QString &dir) {
            const QByteArray options = "size=" + QByteArray::number(sizeMb) + 'm';
            mounted = ::mount("tmpfs", QFile::encodeName(dir).constData(), "tmpfs", 0, options.constData()) == 0;
            root = dir + u'/';
        });
        ASSERT_TRUE(mounted) << std::strerror(errno);
        for (int n = 0; n < cameras; ++n) f->writeProfile(n, vc::testing::liveProfile(n));
        f->startCameras();
        ASSERT_EQ(f->logFolder(), root + QStringLiteral("VCLog/")) << "the small disk is the log volume";
        ASSERT_EQ(keptFreeMb(volumes(), root), qMax<qint64>(50, sizeMb / 10));
        count = cameras;
        for (int n = 0; n < count; ++n) {
            f->station->recording().toggleRecording(n);
            ASSERT_TRUE(f->cameras().slot(n).recording()) << n;
        }
    }
    bool hasRoom() const { return freeBytesOf(root) > keptFreeMb(volumes(), root) * kBytesPerMb; }
    const VolumeLayer &volumes() const {
        if (!layer) layer = makeSystemVolumes();  // the fixture names the disk in VIGILCORE_VOLUMES
        return *layer;
    }
    // Runs the station for `ms`, looking every 50 ms: no file of the disk may be deleted
    // while open; notes how long a camera stood idle while the disk had room.
    void watch(int ms) {
        QDeadlineTimer end(ms);
        while (!end.hasExpired()) {
            vc::testing::waitUntil([] { return false; }, 50);
            const QStringList deleted = deletedButOpen(root);
            for (const QString &path : deleted)
                if (!deletedOpen.contains(path)) deletedOpen.append(path);
            const bool room = hasRoom();
            for (int n = 0; n < count; ++n) {
                const bool idle = !f->cameras().slot(n).recording();
                if (!idle || !room) {
                    idleSince[n].invalidate();
                    continue;
                }
                if (!idleSince[n].isValid()) idleSince[n].start();
                longestIdleWithRoomMs = qMax(longestIdleWithRoomMs, idleSince[n].elapsed());
            }
        }
    }
    // Stops every recording and probes what is left: each camera keeps a recording with
    // pictures that ffprobe reads.
    void expectAPlayableRecordingPerCamera() {
        for (int n = 0; n < count; ++n)
            if (f->cameras().slot(n).recording()) f->station->recording().toggleRecording(n);
        vc::testing::waitUntil([] { return false; }, 1500);  // the files close on the workers
        const QDir video(root + QStringLiteral("VCLog/video"));
        for (int n = 0; n < count; ++n) {
            int playable = 0, files = 0;
            for (const QString &name : video.entryList({QStringLiteral("V%1_*.avi").arg(n)}, QDir::Files)) {
                ++files;
                const Probe p = probe(video.filePath(name));
                playable += p.ok && p.framesRead > 0;
            }
            EXPECT_GE(playable, 1) << "camera " << n << ": " << files << " files";
            std::fprintf(stderr, "full-disk station: camera %d keeps %d recordings, %d playable\n", n, files, playable);
        }
        const auto check = vc::testing::tableRows(f->folders().database(), "PRAGMA integrity_check", 1);
        EXPECT_EQ(check, (QList<QStringList>{{QStringLiteral("ok")}})) << "Log.db on the full disk";
    }

    std::unique_ptr<StationFixture> f;
    QString root;
    int count = 0;
    mutable std::unique_ptr<VolumeLayer> layer;
    std::array<QElapsedTimer, 16> idleSince{};
    qint64 longestIdleWithRoomMs = 0;
    QStringList deletedOpen;
};

// A 60 MB disk keeps 50 MB free: four cameras fill the rest within seconds, again and again.
TEST_F(FullDiskStation, FourCamerasOnASixtyMegabyteDisk) {
    start(60, 4);
    watch(40000);

    EXPECT_TRUE(deletedOpen.isEmpty()) << deletedOpen.join(u'\n').toStdString();
    // Resumed within 2 s of room coming back; the bound leaves room for a loaded machine.
    EXPECT_LE(longestIdleWithRoomMs, 3000);
    std::fprintf(stderr, "full-disk station: 60 MB, longest idle with room %lld ms\n", longestIdleWithRoomMs);
    expectAPlayableRecordingPerCamera();
}

// Another program takes the last byte of a 300 MB disk for 10 s: nothing the station
// recorded is deleted (that could not make room), the cameras stop with complete files and
// record again within 2 s of the space coming back.
TEST_F(FullDiskStation, ADiskFilledToTheLastByteForTenSeconds) {
    start(300, 2);
    watch(6000);
    const QStringList before = QDir(root + QStringLiteral("VCLog/video")).entryList(QDir::Files);
    ASSERT_EQ(before.size(), 2);

    const QString filler = root + QStringLiteral("filler");
    const int fd = ::open(QFile::encodeName(filler).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::posix_fallocate(fd, 0, freeBytesOf(root)), 0);
    // To the last byte: what is left after the allocation is written as well.
    const QByteArray block(4096, 'f');
    off_t at = ::lseek(fd, 0, SEEK_END);
    while (::pwrite(fd, block.constData(), size_t(block.size()), at) > 0) at += block.size();
    EXPECT_EQ(errno, ENOSPC);
    ::close(fd);
    EXPECT_LT(freeBytesOf(root), 4096);

    watch(10000);
    for (int n = 0; n < count; ++n) EXPECT_FALSE(f->cameras().slot(n).recording()) << "camera " << n << " on a full disk";
    QFile::remove(filler);
    QElapsedTimer back;
    back.start();
    ASSERT_TRUE(vc::testing::waitUntil(
        [&] {
            for (int n = 0; n < count; ++n)
                if (!f->cameras().slot(n).recording()) return false;
            return true;
        },
        5000));
    const qint64 resumedMs = back.elapsed();
    std::fprintf(stderr, "full-disk station: filled 10 s, recording again %lld ms after the space came back\n", resumedMs);
    EXPECT_LE(resumedMs, 3000);
    watch(3000);

    EXPECT_TRUE(deletedOpen.isEmpty()) << deletedOpen.join(u'\n').toStdString();
    for (const QString &name : before)
        EXPECT_TRUE(QFile::exists(root + QStringLiteral("VCLog/video/") + name)) << name.toStdString();
    // Log.db on the full disk: told once for each kind of row that failed, not per row.
    const QStringList dbLines = f->texts().filter(QRegularExpression(QStringLiteral("^Event database")));
    EXPECT_LE(dbLines.size(), 2) << dbLines.join(u'\n').toStdString();
    expectAPlayableRecordingPerCamera();
}

}  // namespace
}  // namespace vc::test
