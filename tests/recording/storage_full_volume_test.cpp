// The storage manager against disks that run out of room while cameras record: a small
// volume, a volume another program fills to the last byte, a volume that goes away. The
// disks are held in memory (any user may run this); the cameras write a few megabytes a
// simulated second, one storage tick follows each second.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "platform/clock.h"
#include "recording/storage_manager.h"
#include "storage_fakes.h"
#include "support/test_core.h"
#include "support/wait.h"

namespace vc::test {
namespace {

using Rec = RecordingHost::Recording;

// Captures that write into files on the fake disks. A capture that finds no room ends as a
// real one does on a full disk (its file closed complete) and waits for room; one whose
// volume is gone ends with a write error.
class SimulatedCaptures : public RecordingHost {
public:
    SimulatedCaptures(FakeVolumes &disks, EventLog &log) : disks_(disks), log_(log) {}

    void startRecording(int slot, const QString &logFolder) override {
        close(slot);
        Cam &c = cams[slot];
        // One file a start, named like the station's: "V<n>_<date>_<time>_<serial>.avi".
        c.file = logFolder + QStringLiteral("video/V%1_").arg(slot) +
                 Clock::now().toString(QStringLiteral("yyMMdd_HHmmss_")) + QString::number(++serial_) +
                 QStringLiteral(".avi");
        c.recording = Rec::Manual;
        c.cutByWriteError = false;
        disks_.files[c.file] = 0;
        open.append(c.file);
        log_.logAlarm(QString::number(slot), QStringLiteral("M"), c.file);
    }
    Recording recordingOf(int slot) const override { return cams[slot].recording; }
    QString capFilename(int slot) const override { return cams[slot].file; }
    qint64 capFileSize(int slot) const override { return disks_.files.value(cams[slot].file) * kBytesPerMb; }
    QStringList openFiles() const override { return open; }
    bool holdForSpace(int slot) override {
        Cam &c = cams[slot];
        if (c.recording == Rec::None) {
            c.waiting = c.waiting || c.cutByWriteError;
            c.cutByWriteError = false;
            return false;
        }
        close(slot);
        c.recording = Rec::None;
        c.waiting = true;
        return true;
    }
    bool waitingForSpace() const override {
        return std::any_of(cams.begin(), cams.end(), [](const Cam &c) { return c.waiting; });
    }
    QVector<int> resumeAfterSpace() override {
        QVector<int> started;
        for (int slot = 0; slot < kSlots; ++slot) {
            if (!cams[slot].waiting) continue;
            cams[slot].waiting = false;
            startRecording(slot, folder);
            started.append(slot);
        }
        return started;
    }

    // One second of pictures: `mb` megabytes into each running recording.
    void writeSecond(qint64 mb) {
        for (int slot = 0; slot < kSlots; ++slot) {
            Cam &c = cams[slot];
            if (c.recording == Rec::None) continue;
            const QString root = disks_.volumeOf(c.file);
            if (!disks_.exists(root) || !disks_.files.contains(c.file)) {
                close(slot);
                c.recording = Rec::None;
                c.cutByWriteError = true;
                continue;
            }
            if (disks_.freeMb(root) < mb) {
                close(slot);
                c.recording = Rec::None;
                c.waiting = true;  // as the recording control does after "disk is full"
                continue;
            }
            disks_.files[c.file] += mb;
        }
    }
    void close(int slot) { open.removeOne(cams[slot].file); }

    struct Cam {
        Rec recording = Rec::None;
        QString file;
        bool waiting = false;
        bool cutByWriteError = false;
    };
    std::array<Cam, kSlots> cams{};
    QStringList open;
    QString folder;  // where resumed recordings go: the log folder

private:
    FakeVolumes &disks_;
    EventLog &log_;
    int serial_ = 0;
};

// Disks that note every deletion of a file a capture has open, and may go away.
class WatchedVolumes : public FakeVolumes {
public:
    bool removeFile(const QString &path) override {
        if (captures && captures->open.contains(path)) deletedWhileOpen.append(path);
        return FakeVolumes::removeFile(path);
    }
    void unplug(const QString &root) {
        gone[root] = disks.take(root);
        order.removeAll(root);
    }
    void plugIn(const QString &root) {
        disks[root] = gone.take(root);
        order.append(root);
    }

    const SimulatedCaptures *captures = nullptr;
    QStringList deletedWhileOpen;
    QMap<QString, Disk> gone;
};

struct Stretch {
    int seconds = 0;
    qint64 mbPerSecond = 1;
    // Called before each second's writing, with the second.
    std::function<void(int)> event;
};

class StorageFullVolume : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        ctx.folders = ProgramFolders::at(tmp.path());
        ctx.log.open(ctx.folders.database());
        for (const char *key : {"log_rec_held_full", "log_rec_space_back", "msg_log_full"})
            ctx.texts.values.setValue(QLatin1String(key), QLatin1String(key) + u'|');
        QObject::connect(&ctx.log, &EventLog::lineLogged, [this](const LogLine &l) { lines.append(l.text); });
        now = QDateTime(QDate(2006, 1, 2), QTime(9, 0, 0));
        Clock::setForTesting([this] { return now; });
        ctx.settings.setValue(QStringLiteral("RB_storage_auto"), QStringLiteral("True"));
        ctx.settings.setValue(QStringLiteral("RB_storage_user"), QStringLiteral("False"));
        ctx.settings.setValue(QStringLiteral("RB_rec_default"), QStringLiteral("True"));
        ctx.settings.setValue(QStringLiteral("RB_rec_advanced"), QStringLiteral("False"));
        disks.captures = &captures;
    }
    void TearDown() override { Clock::setForTesting({}); }

    void splitEvery(int mb) {
        ctx.settings.setValue(QStringLiteral("RB_rec_default"), QStringLiteral("False"));
        ctx.settings.setValue(QStringLiteral("RB_rec_advanced"), QStringLiteral("True"));
        ctx.settings.setValue(QStringLiteral("E_split_size"), QString::number(mb));
    }
    void startCameras(int count, const QString &logFolder) {
        ctx.logFolder.set(logFolder);
        captures.folder = logFolder;
        for (int slot = 0; slot < count; ++slot) captures.startRecording(slot, logFolder);
        cameras = count;
    }
    bool hasRoom(const QString &root) const {
        return disks.exists(root) && disks.freeMb(root) > keptFreeMb(disks, root);
    }
    // Runs the cameras second by second with a storage tick after each; notes the longest
    // time a camera stood idle while its volume had room.
    void run(const Stretch &r, const QString &root) {
        std::array<int, RecordingHost::kSlots> idleWithRoom{};
        for (int second = 0; second < r.seconds; ++second) {
            now = now.addSecs(1);
            if (r.event) r.event(second);
            captures.writeSecond(r.mbPerSecond);
            storage.storageTick();
            ASSERT_TRUE(vc::testing::waitUntil([this] { return !storage.tickRunning(); }));
            for (int slot = 0; slot < cameras; ++slot) {
                const bool idle = captures.recordingOf(slot) == Rec::None;
                idleWithRoom[slot] = idle && hasRoom(root) ? idleWithRoom[slot] + 1 : 0;
                longestIdleWithRoom = qMax(longestIdleWithRoom, idleWithRoom[slot]);
            }
        }
    }
    // The station stops: every recording closes. Each camera must keep a recording with
    // pictures in it and a row naming it.
    void expectARecordingPerCamera() {
        captures.writeSecond(1);  // the station stops a second after the last tick
        for (int slot = 0; slot < cameras; ++slot) captures.close(slot);
        QSet<QString> indexed;
        for (const CameraRow &row : ctx.log.oldestCameraRows(100000)) indexed.insert(row.file);
        for (int slot = 0; slot < cameras; ++slot) {
            int kept = 0;
            for (auto it = disks.files.begin(); it != disks.files.end(); ++it)
                if (it.key().contains(QStringLiteral("/V%1_").arg(slot)) && it.value() > 0 && indexed.contains(it.key()))
                    ++kept;
            EXPECT_GE(kept, 1) << "camera " << slot;
        }
    }
    int countKey(const char *key) const { return test::countKey(lines, key); }

    QTemporaryDir tmp;
    QDateTime now;
    QStringList lines;  // outlives the log and the storage manager, which may log going down
    testing::TestCore ctx;
    WatchedVolumes disks;
    SimulatedCaptures captures{disks, ctx.log};
    StorageManager storage{seams(ctx), disks, &captures};
    int cameras = 0;
    int longestIdleWithRoom = 0;
};

// The space kept free follows the volume: a tenth of it, at most the fixed limits, never
// below 50 MB.
TEST_F(StorageFullVolume, TheSpaceKeptFreeScalesWithTheVolume) {
    struct Case {
        const char *root;
        qint64 totalMb;
        qint64 kept;
        qint64 margin;
    };
    const Case cases[] = {{"/", 100000, 1500, 500}, {"/a/", 100000, 750, 500}, {"/b/", 6000, 600, 300},
                          {"/c/", 2048, 204, 102},  {"/d/", 60, 50, 3},        {"/e/", 30, 50, 1}};
    for (const Case &c : cases) disks.addDisk(QLatin1String(c.root), c.totalMb, c.totalMb);
    for (const Case &c : cases) {
        EXPECT_EQ(keptFreeMb(disks, QLatin1String(c.root)), c.kept) << c.root;
        EXPECT_EQ(cleanMarginMb(disks, QLatin1String(c.root)), c.margin) << c.root;
    }
    disks.disks[QStringLiteral("/")].capacityMb = 6000;
    EXPECT_EQ(keptFreeMb(disks, QStringLiteral("/")), 600) << "a small system volume";
    EXPECT_EQ(keptFreeMb(disks, QStringLiteral("/gone/")), StorageLimits::kFullMb) << "a volume of unknown size";
}

struct SmallVolumeCase {
    const char *name;
    int splitMb;  // 0: no size splits
};

class StorageSmallVolume : public StorageFullVolume, public ::testing::WithParamInterface<SmallVolumeCase> {};

// Four cameras on a 60 MB volume (50 MB kept free): the recordings being written are never
// deleted; the station deletes the closed ones, stops the cameras when only running files
// hold the room, and starts them again as soon as there is room.
TEST_P(StorageSmallVolume, RecordsOnWithoutDeletingARunningRecording) {
    const SmallVolumeCase c = GetParam();
    if (c.splitMb > 0) splitEvery(c.splitMb);
    disks.addDisk(QStringLiteral("/small/"), 60, 60);
    startCameras(4, QStringLiteral("/small/VCLog/"));

    run(Stretch{120, 1, {}}, QStringLiteral("/small/"));

    EXPECT_TRUE(disks.deletedWhileOpen.isEmpty()) << disks.deletedWhileOpen.join(u' ').toStdString();
    EXPECT_LE(longestIdleWithRoom, 2) << "seconds a camera stood idle while the volume had room";
    for (int slot = 0; slot < 4; ++slot)
        EXPECT_EQ(captures.recordingOf(slot), Rec::Manual) << "camera " << slot << " records at the end";
    EXPECT_GE(disks.freeMb(QStringLiteral("/small/")), 0);
    // Stopped and started again many times in two minutes: one line each.
    EXPECT_EQ(countKey("log_rec_held_full"), 1);
    EXPECT_EQ(countKey("log_rec_space_back"), 1);
    expectARecordingPerCamera();
}

INSTANTIATE_TEST_SUITE_P(Cases, StorageSmallVolume,
                         ::testing::Values(SmallVolumeCase{"NoSplits", 0}, SmallVolumeCase{"FiveMbSplits", 5}),
                         [](const auto &info) { return std::string(info.param.name); });

// A 2 GB volume that another program fills to the last byte for 10 s: deleting all of the
// station's 180 MB could not make the 204 MB it keeps free, so none is deleted; the cameras
// end on the full disk with their files complete and start again within 2 s of the space
// coming back.
TEST_F(StorageFullVolume, AVolumeFilledToTheLastByteForTenSecondsKeepsEveryRecording) {
    disks.addDisk(QStringLiteral("/data/"), 2048, 2048);
    for (int i = 0; i < 5; ++i) {
        const QString file = QStringLiteral("/data/VCLog/video/V0_060102_08%1000.avi").arg(i, 2, 10, QLatin1Char('0'));
        disks.addFile(file, 20);
        ctx.log.logAlarm(QStringLiteral("0"), QStringLiteral("M"), file);
    }
    startCameras(2, QStringLiteral("/data/VCLog/"));
    const qint64 filesBefore = disks.files.size();
    int spaceBackAt = -1;
    FakeVolumes::Disk &disk = disks.disks[QStringLiteral("/data/")];
    const qint64 ownUse = disk.otherUseMb;
    auto filler = [&](int second) {
        if (second == 20) disk.otherUseMb += disks.freeMb(QStringLiteral("/data/"));  // not a byte left
        if (second == 30) {
            disk.otherUseMb = ownUse;  // the other program's file is deleted
            spaceBackAt = second;
        }
    };

    run(Stretch{20, 2, {}}, QStringLiteral("/data/"));
    run(Stretch{40, 2, [&](int second) { filler(second + 20); }}, QStringLiteral("/data/"));

    EXPECT_TRUE(disks.deletedWhileOpen.isEmpty()) << disks.deletedWhileOpen.join(u' ').toStdString();
    EXPECT_EQ(disks.files.size(), filesBefore + 2) << "nothing deleted; one more file per camera after the stop";
    EXPECT_GE(spaceBackAt, 0);
    EXPECT_LE(longestIdleWithRoom, 2);
    for (int slot = 0; slot < 2; ++slot) EXPECT_EQ(captures.recordingOf(slot), Rec::Manual) << slot;
    EXPECT_EQ(countKey("log_rec_space_back"), 1);
    expectARecordingPerCamera();
}

// Two fills more than a minute apart are two episodes, each told; the small volume's stops
// and starts seconds apart above are one.
TEST_F(StorageFullVolume, EpisodesAMinuteApartAreEachTold) {
    disks.addDisk(QStringLiteral("/data/"), 2048, 2048);
    startCameras(2, QStringLiteral("/data/VCLog/"));
    FakeVolumes::Disk &disk = disks.disks[QStringLiteral("/data/")];
    const qint64 ownUse = disk.otherUseMb;
    auto fill = [&](int second) {
        if (second == 10 || second == 100) disk.otherUseMb += disks.freeMb(QStringLiteral("/data/"));
        if (second == 15 || second == 105) disk.otherUseMb = ownUse;
    };

    run(Stretch{120, 2, fill}, QStringLiteral("/data/"));

    EXPECT_TRUE(disks.deletedWhileOpen.isEmpty());
    EXPECT_LE(longestIdleWithRoom, 2);
    EXPECT_EQ(countKey("log_rec_space_back"), 2);
    expectARecordingPerCamera();
}

// The log volume goes away for 10 s (unplugged, unmounted) with recordings on it: its files
// and their rows stay as they are, and the cameras record again within 2 s of its return.
TEST_F(StorageFullVolume, AVolumeThatGoesAwayKeepsItsRecordingsAndRecordsAgainOnItsReturn) {
    disks.addDisk(QStringLiteral("/usb/"), 4000, 4000);
    const QString old = QStringLiteral("/usb/VCLog/video/V0_060102_080000.avi");
    disks.addFile(old, 20);
    ctx.log.logAlarm(QStringLiteral("0"), QStringLiteral("M"), old);
    startCameras(2, QStringLiteral("/usb/VCLog/"));

    run(Stretch{10, 2, {}}, QStringLiteral("/usb/"));
    run(Stretch{10, 2, [&](int second) { if (second == 0) disks.unplug(QStringLiteral("/usb/")); }},
        QStringLiteral("/usb/"));
    for (int slot = 0; slot < 2; ++slot) EXPECT_EQ(captures.recordingOf(slot), Rec::None) << "nowhere to record";
    run(Stretch{10, 2, [&](int second) { if (second == 0) disks.plugIn(QStringLiteral("/usb/")); }},
        QStringLiteral("/usb/"));

    EXPECT_TRUE(disks.deletedWhileOpen.isEmpty());
    EXPECT_TRUE(disks.fileExists(old));
    QStringList indexed;
    for (const CameraRow &row : ctx.log.oldestCameraRows(100)) indexed.append(row.file);
    EXPECT_EQ(indexed.size(), 1 + 2 + 2) << "the old one, each camera before and after: " << indexed.join(u' ').toStdString();
    EXPECT_LE(longestIdleWithRoom, 2);
    for (int slot = 0; slot < 2; ++slot) EXPECT_EQ(captures.recordingOf(slot), Rec::Manual) << slot;
    EXPECT_EQ(countKey("log_rec_space_back"), 1);
    expectARecordingPerCamera();
}

// Rows of files a capture has open are passed over however old they are: the closed
// recordings go, oldest first. With only the running file left the camera stops; its file
// is kept while deleting it could not make room.
TEST_F(StorageFullVolume, OpenFilesArePassedOverThenTheCameraStopsAndItsFileIsKept) {
    disks.addDisk(QStringLiteral("/e/"), 100000);
    ctx.logFolder.set(QStringLiteral("/e/VCLog/"));
    captures.folder = ctx.logFolder.path();
    const QString running = QStringLiteral("/e/VCLog/video/V0_060102_080000.avi");
    const QString closedOld = QStringLiteral("/e/VCLog/video/V1_060102_080001.avi");
    const QString closedNew = QStringLiteral("/e/VCLog/video/V1_060102_080002.avi");
    for (const QString &file : {running, closedOld, closedNew}) {
        disks.addFile(file, 300);
        ctx.log.logAlarm(QStringLiteral("0"), QStringLiteral("M"), file);
    }
    captures.cams[0] = {Rec::Manual, running, false, false};
    captures.open.append(running);
    auto setFreeMb = [&](qint64 mb) {
        qint64 files = 0;
        for (qint64 size : disks.files) files += size;
        disks.disks[QStringLiteral("/e/")].otherUseMb = 100000 - files - mb;
    };
    auto tick = [&] {
        storage.storageTick();
        return vc::testing::waitUntil([this] { return !storage.tickRunning(); });
    };

    setFreeMb(700);  // full
    ASSERT_TRUE(tick());
    EXPECT_TRUE(disks.fileExists(running));
    EXPECT_FALSE(disks.fileExists(closedOld));
    EXPECT_FALSE(disks.fileExists(closedNew));
    EXPECT_EQ(captures.recordingOf(0), Rec::Manual);

    setFreeMb(400);  // full again, only the running file left
    ASSERT_TRUE(tick());
    EXPECT_EQ(captures.recordingOf(0), Rec::None) << "stopped, its file closed";
    EXPECT_EQ(countKey("log_rec_held_full"), 1);
    ASSERT_TRUE(tick());
    EXPECT_TRUE(disks.fileExists(running)) << "400 + 300 MB would still be full: deleting it makes no room";

    setFreeMb(5000);  // room again
    ASSERT_TRUE(tick());
    EXPECT_EQ(captures.recordingOf(0), Rec::Manual);
    EXPECT_NE(captures.capFilename(0), running);
    EXPECT_TRUE(disks.fileExists(running));
    EXPECT_EQ(countKey("log_rec_space_back"), 1);
    EXPECT_TRUE(disks.deletedWhileOpen.isEmpty());
}

}  // namespace
}  // namespace vc::test
