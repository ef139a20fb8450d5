/*
 * Tests StorageManager against fake volumes and a fake recording host. Each test sets up disks, a
 * log folder, event-database rows and running recordings, then runs storage ticks or a direct
 * call. It checks deletions, log-folder moves, restarted recordings, split queues and logged
 * lines. The StorageTest fixture fixes the clock, makes each message text its key plus "|" and
 * collects every logged line, so expectations can compare whole lines.
 */
#include "recording/storage_manager.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QtTest/QTest>

#include "support/test_core.h"
#include "support/wait.h"
#include "platform/clock.h"
#include "storage_fakes.h"

namespace vc::test {
namespace {

using Rec = RecordingHost::Recording;

// Message keys that SetUp gives readable texts; a key missing here would log some other text and
// break the exact-line matches.
const char *const kKeys[] = {"log_clear",        "log_drive_not_exist", "log_folder_setup",
                             "log_logdisk_free", "log_no_space",        "log_use_last_log",
                             "log_use_user_folder", "msg_log_cleancurrent", "msg_log_del",
                             "msg_log_del_fail", "msg_log_found",       "msg_log_full",
                             "msg_log_searching",   "log_not_own_file",    "log_repeated_1",
                             "log_repeated_2",      "log_volume_left_out"};

// Shared fixture. Members are built in declaration order, so the temporary folder, context, fakes
// and host all exist before storage is constructed from them.
class StorageTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Without a usable temporary folder the program folders and the event database below have
        // nowhere to live.
        ASSERT_TRUE(tmp.isValid());
        ctx.folders = ProgramFolders::at(tmp.path());
        // Opens the event database in the temporary program folder, so Camera rows from one test
        // never reach another.
        ctx.log.open(ctx.folders.database());
        // Each message reads as its key followed by "|", so lines can be matched exactly.
        for (const char *key : kKeys)
            ctx.texts.values.setValue(QLatin1String(key), QLatin1String(key) + u'|');
        // Every logged line is kept in order; tests count exact lines or keys from this list.
        QObject::connect(&ctx.log, &EventLog::lineLogged,
                         [this](const LogLine &l) { lines.append(l.text); });
        // The fixed date and time match the V0_060102_090000 file names used below. addRecording
        // advances this clock.
        setClock(QDateTime(QDate(2006, 1, 2), QTime(9, 0, 0)));
        // The defaults are auto storage mode and the default recording mode; userMode() and single
        // tests override them.
        ctx.settings.setValue(QStringLiteral("RB_storage_auto"), QStringLiteral("True"));
        ctx.settings.setValue(QStringLiteral("RB_storage_user"), QStringLiteral("False"));
        ctx.settings.setValue(QStringLiteral("RB_rec_default"), QStringLiteral("True"));
        ctx.settings.setValue(QStringLiteral("RB_rec_advanced"), QStringLiteral("False"));
    }
    // Clears the clock override so later tests are not left on a frozen clock.
    void TearDown() override { Clock::setForTesting({}); }

    void setClock(const QDateTime &t) {
        now = t;
        // The override reads the member at each call, so later changes to now take effect without
        // calling setClock again.
        Clock::setForTesting([this] { return now; });
    }
    void userMode() {
        ctx.settings.setValue(QStringLiteral("RB_storage_auto"), QStringLiteral("False"));
        ctx.settings.setValue(QStringLiteral("RB_storage_user"), QStringLiteral("True"));
    }
    // A recording of `mb` MB on the fake disks with its Camera row, one second newer than
    // the previous one.
    void addRecording(const QString &path, qint64 mb) {
        // Each row gets a later time than the one before, so oldest-first order follows the order
        // of the addRecording calls.
        now = now.addSecs(1);
        disks.addFile(path, mb);
        // The Camera row is what the clean-up reads when it picks the oldest files; the file on
        // the fake disk is what it deletes.
        ctx.log.logAlarm(QStringLiteral("0"), QStringLiteral("M"), path);
    }
    QStringList indexedFiles() const {
        QStringList files;
        // Rows come oldest first; 1000 is far above the number of rows any test makes.
        for (const CameraRow &r : ctx.log.oldestCameraRows(1000)) files.append(r.file);
        return files;
    }
    // One storage tick, to its end: the disk work runs on the storage worker.
    bool tick() {
        // storageTick returns before the worker is done, so the wait below keeps later checks from
        // racing it.
        storage.storageTick();
        // Returns false if the tick is still running when waitUntil gives up; callers assert on
        // it.
        return vc::testing::waitUntil([this] { return !storage.tickRunning(); });
    }
    // Counts only lines equal to the whole given text.
    int count(const QString &line) const { return int(lines.count(line)); }
    int countKey(const char *key) const { return test::countKey(lines, key); }

    QTemporaryDir tmp;
    QDateTime now;
    testing::TestCore ctx;
    FakeVolumes disks;
    FakeHost host;
    // Declared after ctx, disks and host, since it is built from them.
    StorageManager storage{seams(ctx), disks, &host};
    QStringList lines;
};

// ---- the full-drive test ----

struct ThresholdCase {
    // Volume holding the log folder in this case: "/" or "/data/".
    const char *volume;
    qint64 freeMb;
    // Whether a msg_log_full line is expected.
    bool full;
};

// A log folder on "/" is full at up to 1500 MB free and on "/data/" at up to 750 MB, as the cases
// below show.
class StorageThreshold : public StorageTest, public ::testing::WithParamInterface<ThresholdCase> {};

TEST_P(StorageThreshold, SystemVolumeNeedsTwiceTheRoom) {
    const ThresholdCase c = GetParam();
    disks.addDisk(QStringLiteral("/"), 5000);
    disks.addDisk(QStringLiteral("/data/"), 5000);
    // The other use leaves c.freeMb free on the chosen volume; the full message then reports that
    // number in brackets.
    disks.disks[QLatin1String(c.volume)].otherUseMb = 100000 - c.freeMb;
    ctx.logFolder.set(QLatin1String(c.volume) + QStringLiteral("VCLog/"));
    // In user mode with no rows there is nothing to delete or move, so the tick can only log.
    userMode();  // no rows: a full drive only reports

    ASSERT_TRUE(tick());

    EXPECT_EQ(count(QStringLiteral("msg_log_full| [%1]").arg(c.freeMb)), c.full ? 1 : 0);
    EXPECT_EQ(countKey("msg_log_full"), c.full ? 1 : 0);
}

// The edges: 1500 is still full on "/" and 1501 is not; 750 is still full on "/data/" and 751 is
// not. 1400 shows that the same space is full on "/" only.
INSTANTIATE_TEST_SUITE_P(Cases, StorageThreshold,
                         ::testing::Values(ThresholdCase{"/", 1400, true},
                                           ThresholdCase{"/data/", 1400, false},
                                           ThresholdCase{"/", 1500, true},
                                           ThresholdCase{"/", 1501, false},
                                           ThresholdCase{"/data/", 750, true},
                                           ThresholdCase{"/data/", 751, false}));

TEST_F(StorageTest, LogFolderOnNoVolumeCountsAsFullAndMoves) {
    disks.addDisk(QStringLiteral("/usb/"), 3000);
    // The log folder is on no volume, so free space reads as 0 and the tick acts as on a full
    // drive.
    ctx.logFolder.set(QStringLiteral("/gone/VCLog/"));
    // Settings never saved name no storage mode: auto mode, the initial choice, runs.
    ctx.settings.setValue(QStringLiteral("RB_storage_auto"), QString());
    ctx.settings.setValue(QStringLiteral("RB_storage_user"), QString());

    ASSERT_TRUE(tick());

    // The bracketed free space is 0, since no volume holds the folder.
    EXPECT_EQ(count(QStringLiteral("msg_log_full| [0]")), 1);
    EXPECT_EQ(ctx.logFolder.path(), QStringLiteral("/usb/VCLog/"));
}

// ---- auto mode ----

TEST_F(StorageTest, AutoModeMovesToNextVolumeWithRoomAndContinuesManualRecordings) {
    // At 700 MB, /data/ is under the 750 MB limit and counts as full.
    disks.addDisk(QStringLiteral("/data/"), 700);
    disks.addDisk(QStringLiteral("/small/"), 750);  // not more than the limit: no room
    disks.addDisk(QStringLiteral("/usb/"), 2000);
    ctx.logFolder.set(QStringLiteral("/data/VCLog/"));
    addRecording(QStringLiteral("/data/VCLog/video/V0_060102_090000.avi"), 10);
    // Manual recordings 0 and 3 restart in the new folder. Motion recording 1 is not restarted.
    host.record(0, Rec::Manual, QStringLiteral("/data/VCLog/video/V0_060102_090000.avi"));
    host.record(1, Rec::Motion, QStringLiteral("/data/VCLog/video/V1_060102_090000.avi"));
    host.record(3, Rec::Manual, QStringLiteral("/data/VCLog/~V3.avi"));

    ASSERT_TRUE(tick());

    EXPECT_EQ(ctx.logFolder.path(), QStringLiteral("/usb/VCLog/"));
    EXPECT_TRUE(disks.folders.contains(QStringLiteral("/usb/VCLog/video")));
    EXPECT_TRUE(disks.folders.contains(QStringLiteral("/usb/VCLog/frame")));
    const QVector<FakeHost::Start> expected{{0, QStringLiteral("/usb/VCLog/")},
                                            {3, QStringLiteral("/usb/VCLog/")}};
    EXPECT_EQ(host.starts, expected);
    EXPECT_EQ(count(QStringLiteral("msg_log_found|/usb/")), 1);
    EXPECT_EQ(count(QStringLiteral("log_folder_setup|/usb/VCLog.")), 1);
    // Free space is written with a thousands separator and no decimals here.
    EXPECT_EQ(count(QStringLiteral("log_logdisk_free|2,000 Mb.")), 1);
    EXPECT_EQ(indexedFiles().size(), 1);  // nothing deleted while a disk had room
}

// Both volumes are full, so no volume with room can be found and the clean-up runs.
TEST_F(StorageTest, EveryVolumeFullDeletesOldestVolumeEmptyThenMovesThere) {
    disks.addDisk(QStringLiteral("/d/"), 700);
    disks.addDisk(QStringLiteral("/e/"), 700);
    ctx.logFolder.set(QStringLiteral("/e/VCLog/"));
    addRecording(QStringLiteral("/d/VCLog/video/V0_1.avi"), 10);
    addRecording(QStringLiteral("/d/VCLog/frame/V0_2.jpg"), 10);
    addRecording(QStringLiteral("/e/VCLog/video/V0_3.avi"), 10);
    addRecording(QStringLiteral("/d/VCLog/video/V0_4.avi"), 10);
    host.record(2, Rec::Manual, QStringLiteral("/e/VCLog/video/V2_060102_090000.avi"));
    host.record(5, Rec::Motion, QStringLiteral("/e/VCLog/video/V5_060102_090000.avi"));

    ASSERT_TRUE(tick());

    // The oldest rows on /d/ (V0_1, V0_2) go. The run stops at V0_3 on /e/, so V0_4 stays although
    // it is on /d/.
    EXPECT_EQ(indexedFiles(), (QStringList{QStringLiteral("/e/VCLog/video/V0_3.avi"),
                                           QStringLiteral("/d/VCLog/video/V0_4.avi")}));
    EXPECT_FALSE(disks.fileExists(QStringLiteral("/d/VCLog/video/V0_1.avi")));
    EXPECT_FALSE(disks.fileExists(QStringLiteral("/d/VCLog/frame/V0_2.jpg")));
    EXPECT_EQ(countKey("msg_log_del"), 2);
    EXPECT_EQ(countKey("msg_log_cleancurrent"), 1);
    // After the clean-up the log folder moves to the volume that was emptied.
    EXPECT_EQ(ctx.logFolder.path(), QStringLiteral("/d/VCLog/"));
    // Only manual recording 2 restarts there; motion recording 5 does not.
    EXPECT_EQ(host.starts, (QVector<FakeHost::Start>{{2, QStringLiteral("/d/VCLog/")}}));
}

struct CleanCase {
    int filesPerTick;
    int ticks;
    int deleted;
};

// filesPerTick caps deletions in each tick; ticks is how many ticks run; deleted is how many
// oldest files are expected gone.
class StorageLogVolumeClean : public StorageTest, public ::testing::WithParamInterface<CleanCase> {};

// Limit 750 MB: one clean-up stops once more than 1250 MB are free (100 + 12 × 100 MB).
// A batch limit spreads it over ticks, which go on only while the volume is still full.
TEST_P(StorageLogVolumeClean, DeletesOldestOnLogVolumeUntilLimitPlus500FreeInBatches) {
    const CleanCase c = GetParam();
    // Only the first argument, the batch size, varies by case.
    storage.setDeletionBatch(c.filesPerTick, 60000);
    disks.addDisk(QStringLiteral("/e/"), 100);
    ctx.logFolder.set(QStringLiteral("/e/VCLog/"));
    QStringList files;
    // Recordings of both containers, in turn: each is the station's own and rotates alike.
    for (int i = 0; i < 14; ++i) {
        // Names are zero-padded (V0_00 … V0_13), and even indexes get .avi, odd ones .mp4.
        files.append(QStringLiteral("/e/VCLog/video/V0_%1.%2").arg(i, 2, 10, QLatin1Char('0')).arg(i % 2 ? "mp4" : "avi"));
        addRecording(files.last(), 100);
    }
    // The recording is on the log volume, which stays, so no restart is expected.
    host.record(0, Rec::Manual, QStringLiteral("/e/VCLog/video/V0_060102_090000.avi"));

    for (int t = 0; t < c.ticks; ++t) ASSERT_TRUE(tick());

    // The deleted files are always the oldest, the first c.deleted appended.
    EXPECT_EQ(indexedFiles(), files.mid(c.deleted));
    EXPECT_EQ(disks.files.size(), 14 - c.deleted);
    EXPECT_EQ(countKey("msg_log_del"), c.deleted);
    EXPECT_EQ(ctx.logFolder.path(), QStringLiteral("/e/VCLog/"));
    EXPECT_TRUE(host.starts.isEmpty());
}

// 100 per tick: 12 in one tick (100 + 12 × 100 = 1300 > 1250). 5 per tick: 5, then 10. A third
// tick deletes nothing, since 1100 MB is above the 750 MB limit and the volume is no longer full.
INSTANTIATE_TEST_SUITE_P(Cases, StorageLogVolumeClean,
                         ::testing::Values(CleanCase{100, 1, 12}, CleanCase{5, 1, 5},
                                           CleanCase{5, 2, 10}, CleanCase{5, 3, 10}));

// ---- user mode ----

TEST_F(StorageTest, UserModeDeletesOldestUntilLimitPlus500Free) {
    // User mode deletes the oldest rows whichever volume holds them, and searches no other volume.
    userMode();
    disks.addDisk(QStringLiteral("/d/"), 5000);
    disks.addDisk(QStringLiteral("/e/"), 700);
    ctx.logFolder.set(QStringLiteral("/e/rec/VCLog/"));
    // The oldest file is on /d/; deleting it frees nothing on /e/, yet it goes first.
    addRecording(QStringLiteral("/d/VCLog/video/V0_1.avi"), 10);
    addRecording(QStringLiteral("/e/rec/VCLog/video/V0_2.avi"), 300);
    addRecording(QStringLiteral("/e/rec/VCLog/video/V0_3.avi"), 300);
    addRecording(QStringLiteral("/e/rec/VCLog/video/V0_4.avi"), 300);
    host.record(0, Rec::Manual, QStringLiteral("/e/rec/VCLog/video/V0_060102_090000.avi"));

    ASSERT_TRUE(tick());

    // 700 + 300 + 300 = 1300 > 1250 after V0_1, V0_2 and V0_3 go, so V0_4 stays.
    EXPECT_EQ(indexedFiles(), QStringList{QStringLiteral("/e/rec/VCLog/video/V0_4.avi")});
    EXPECT_EQ(count(QStringLiteral("log_clear|/d/VCLog/video/V0_1.avi")), 1);
    EXPECT_EQ(countKey("log_clear"), 3);
    EXPECT_EQ(countKey("msg_log_searching"), 0);
    EXPECT_EQ(ctx.logFolder.path(), QStringLiteral("/e/rec/VCLog/"));
    EXPECT_TRUE(host.starts.isEmpty());
}

// A full log volume with nothing to delete is told once, not on every tick; when room is
// back, one summary line counts the repeats.
TEST_F(StorageTest, AFullVolumeWithNothingToFreeIsToldOnceThenSummarised) {
    // 500 MB is under the limit and no rows exist, so every tick finds the volume full with
    // nothing to free.
    disks.addDisk(QStringLiteral("/e/"), 500);
    ctx.logFolder.set(QStringLiteral("/e/VCLog/"));
    for (int t = 0; t < 5; ++t) ASSERT_TRUE(tick());
    EXPECT_EQ(countKey("msg_log_full"), 1);
    EXPECT_EQ(countKey("msg_log_searching"), 1);
    EXPECT_EQ(countKey("msg_log_cleancurrent"), 1);

    auto setFreeMb = [&](qint64 mb) {
        FakeVolumes::Disk &disk = disks.disks[QStringLiteral("/e/")];
        // Sets the other use so exactly mb remains free.
        disk.otherUseMb = disk.capacityMb - mb;
    };
    setFreeMb(5000);  // the operator made room
    ASSERT_TRUE(tick());
    // The summary is both repeated-message texts with the count 4 between them: five full ticks,
    // minus the first, which was told.
    const QString summary = ctx.texts.msg(QStringLiteral("log_repeated_1")) + QStringLiteral("4") +
                            ctx.texts.msg(QStringLiteral("log_repeated_2"));
    // A single msg_log_full line must end with that summary.
    EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^msg_log_full\\|.*") + QRegularExpression::escape(summary) + u'$')).size(), 1)
        << lines.join(u'\n').toStdString();
    // A tick with room again; the next full tick then counts as new.
    ASSERT_TRUE(tick());
    setFreeMb(500);  // full again: told again
    ASSERT_TRUE(tick());
    // The first line, the summary line and the first line of the new full spell make three.
    EXPECT_EQ(countKey("msg_log_full"), 3);  // the first line, the summary, the new first line
}

TEST_F(StorageTest, UserModeWithItsVolumeGoneDeletesNothing) {
    userMode();
    disks.addDisk(QStringLiteral("/d/"), 5000);
    // The log folder names a volume that does not exist; the full message is logged but the /d/
    // row stays.
    ctx.logFolder.set(QStringLiteral("/usb/VCLog/"));
    addRecording(QStringLiteral("/d/VCLog/video/V0_1.avi"), 10);

    ASSERT_TRUE(tick());

    EXPECT_EQ(countKey("msg_log_full"), 1);
    EXPECT_EQ(indexedFiles().size(), 1);
}

// ---- a file that refuses deletion ----

TEST_F(StorageTest, UndeletableFileIsPassedOverAndReportedOnce) {
    // User mode, so no move can hide what the deletions do.
    userMode();
    // Deleting both files would make room (600 + 200 MB free): the deletions are worth trying.
    disks.addDisk(QStringLiteral("/e/"), 600);
    ctx.logFolder.set(QStringLiteral("/e/VCLog/"));
    const QString stuck = QStringLiteral("/e/VCLog/video/V0_1.avi");
    addRecording(stuck, 100);
    addRecording(QStringLiteral("/e/VCLog/video/V0_2.avi"), 100);
    // The fake refuses to delete this file until the set is cleared.
    disks.stuck.insert(stuck);

    ASSERT_TRUE(tick());
    // The second tick finds /e/ still full (700 MB) and must not try the stuck file again.
    ASSERT_TRUE(tick());

    EXPECT_EQ(indexedFiles(), QStringList{stuck});
    EXPECT_EQ(count(QStringLiteral("msg_log_del_fail|") + stuck), 1);
    // log_clear is logged for each attempt, failed or not: two attempts over two ticks.
    EXPECT_EQ(countKey("log_clear"), 2);  // the stuck file once, the other once

    disks.stuck.clear();  // freed by the operator: the next tick deletes it
    // The freed file is deleted on this next tick.
    ASSERT_TRUE(tick());
    EXPECT_TRUE(indexedFiles().isEmpty());
}

// Rows of the event database are outside input: only the station's own recordings and
// stills are ever deleted, whatever a row names.
TEST_F(StorageTest, RowsNamingOtherFilesAreNeverDeleted) {
    userMode();
    // Deleting the station's own file makes room (700 + 100 MB free): it is worth deleting.
    disks.addDisk(QStringLiteral("/e/"), 700);
    ctx.logFolder.set(QStringLiteral("/e/VCLog/"));
    // Each path fails as the station's own: outside VCLog, a ".." step out of it, a folder of
    // another name, a .avi or .mp4 in frame, a relative path, or a wrong or doubled extension.
    const QStringList foreign = {QStringLiteral("/e/etc/passwd"),
                                 QStringLiteral("/e/VCLog/video/../../etc/video/V1_1.avi"),
                                 QStringLiteral("/e/home/op/video/notes.avi"),
                                 QStringLiteral("/e/VCLog/frame/V1_2.avi"),
                                 QStringLiteral("e/VCLog/video/V1_3.avi"),
                                 QStringLiteral("/e/home/op/video/notes.mp4"),
                                 QStringLiteral("/e/VCLog/frame/V1_4.mp4"),
                                 QStringLiteral("/e/VCLog/video/V1_5.mp4.sh"),
                                 QStringLiteral("/e/VCLog/video/V1_6.mkv")};
    for (const QString &file : foreign) addRecording(file, 100);
    addRecording(QStringLiteral("/e/VCLog/video/V1_060102_090000.avi"), 100);

    ASSERT_TRUE(tick());
    // The second tick checks that each foreign row is reported once, not once per tick.
    ASSERT_TRUE(tick());

    for (const QString &file : foreign) {
        EXPECT_TRUE(disks.fileExists(file)) << file.toStdString();
        EXPECT_EQ(count(QStringLiteral("log_not_own_file|") + file), 1) << file.toStdString();
        EXPECT_EQ(count(QStringLiteral("log_clear|") + file), 0) << file.toStdString();
    }
    // The volume is still full after the station's own file goes (800 MB), yet none of the foreign
    // files is touched.
    EXPECT_FALSE(disks.fileExists(QStringLiteral("/e/VCLog/video/V1_060102_090000.avi"))) << "the station's own goes";
    EXPECT_EQ(indexedFiles(), foreign);
}

TEST_F(StorageTest, UndeletableOldestDoesNotPinTheAutoRotationToItsVolume) {
    // Both volumes are under the limit, so auto mode has nowhere with room to go.
    disks.addDisk(QStringLiteral("/x/"), 700);
    disks.addDisk(QStringLiteral("/e/"), 700);
    ctx.logFolder.set(QStringLiteral("/e/VCLog/"));
    const QString stuck = QStringLiteral("/x/VCLog/video/V0_1.avi");
    // The oldest row, the stuck file, is the only row on /x/.
    addRecording(stuck, 10);
    addRecording(QStringLiteral("/e/VCLog/video/V0_2.avi"), 300);
    addRecording(QStringLiteral("/e/VCLog/video/V0_3.avi"), 300);
    disks.stuck.insert(stuck);

    ASSERT_TRUE(tick());  // tries the stuck file on /x/, moves the log folder there
    EXPECT_EQ(ctx.logFolder.path(), QStringLiteral("/x/VCLog/"));
    ASSERT_TRUE(tick());  // /x/ is full as well: now the oldest deletable recordings go

    EXPECT_EQ(indexedFiles(), QStringList{stuck});
    // Deleting the two 300 MB files on /e/ moves the log folder back to /e/, and the stuck file
    // stays indexed.
    EXPECT_EQ(ctx.logFolder.path(), QStringLiteral("/e/VCLog/"));
    EXPECT_EQ(countKey("msg_log_del_fail"), 1);
}

// ---- splitting ----

TEST_F(StorageTest, AdvancedModeSplitsAtSizeAndQueuesOnlyBelowOneAndAHalfTimes) {
    ctx.settings.setValue(QStringLiteral("RB_rec_default"), QStringLiteral("False"));
    ctx.settings.setValue(QStringLiteral("RB_rec_advanced"), QStringLiteral("True"));
    // Split size is 2 MB. A file of at least that size is split; it is queued for copying only
    // when it is under 3 MB.
    ctx.settings.setValue(QStringLiteral("E_split_size"), QStringLiteral("2"));
    ctx.settings.setValue(QStringLiteral("CB_rec_copy"), QStringLiteral("True"));
    // No FTP upload, so nothing goes to the upload queue.
    ctx.settings.setValue(QStringLiteral("CB_rec_ftp"), QStringLiteral("False"));
    disks.addDisk(QStringLiteral("/e/"), 5000);
    ctx.logFolder.set(QStringLiteral("/e/VCLog/"));
    struct SlotCase {
        Rec how;
        double mb;
        bool split;
        bool queued;
    };
    // Edges: 1.99 is not split; 2.0 is split and queued; 2.999 is queued; 3.0 and 3.5 are split
    // but not queued. A 5 MB motion recording is split too.
    const SlotCase cases[] = {{Rec::Manual, 2.3, true, true},   {Rec::Manual, 3.5, true, false},
                              {Rec::Manual, 1.99, false, false}, {Rec::Manual, 2.0, true, true},
                              {Rec::Motion, 5.0, true, false},    {Rec::Manual, 2.999, true, true},
                              {Rec::Manual, 3.0, true, false}};
    QStringList queued;
    QVector<FakeHost::Start> started;
    for (int slot = 0; slot < int(std::size(cases)); ++slot) {
        const QString file = QStringLiteral("/e/VCLog/video/V%1_060102_080000.avi").arg(slot);
        host.record(slot, cases[slot].how, file, qint64(cases[slot].mb * kBytesPerMb));
        // The expected restart folder is read now, since the log folder does not change in this
        // test.
        if (cases[slot].split) started.append({slot, ctx.logFolder.path()});
        if (cases[slot].queued) queued.append(file);
    }
    // A recording still in its holding file moves onto a dated file at once, small as it is,
    // and is not mirrored.
    host.record(7, Rec::Manual, QStringLiteral("/e/VCLog/~V7.avi"), qint64(0.1 * kBytesPerMb));
    started.append({7, ctx.logFolder.path()});

    ASSERT_TRUE(tick());

    EXPECT_EQ(host.starts, started);
    // Only files that were split and under 1.5 times the split size are waiting to be copied, in
    // slot order.
    EXPECT_EQ(storage.splitQueues().copyWaiting, queued);
    EXPECT_TRUE(storage.splitQueues().uploadWaiting.isEmpty());

    // The new files are small: the next tick splits nothing and queues nothing more.
    ASSERT_TRUE(tick());
    EXPECT_EQ(host.starts.size(), started.size());
}

TEST_F(StorageTest, DefaultModeSplitsAtMidnightAndMovesHoldingFileRecordingsAtOnce) {
    disks.addDisk(QStringLiteral("/e/"), 5000);
    ctx.logFolder.set(QStringLiteral("/e/VCLog/"));
    // One second before midnight, so the first tick sees the old day and the second sees the new
    // one.
    setClock(QDateTime(QDate(2006, 1, 1), QTime(23, 59, 59)));
    host.record(0, Rec::Manual, QStringLiteral("/e/VCLog/video/V0_060101_120000.avi"));
    host.record(1, Rec::Motion, QStringLiteral("/e/VCLog/video/V1_060101_120000.avi"));
    host.record(2, Rec::Manual, QStringLiteral("/e/VCLog/~V2.avi"));
    // MP4 recordings split and move alike.
    host.record(3, Rec::Manual, QStringLiteral("/e/VCLog/video/V3_060101_120000.mp4"));
    host.record(4, Rec::Manual, QStringLiteral("/e/VCLog/~V4.mp4"));

    ASSERT_TRUE(tick());
    // Only the holding-file recordings (2 and 4) move at first; dated files from the same day are
    // left alone.
    EXPECT_EQ(host.starts, (QVector<FakeHost::Start>{{2, ctx.logFolder.path()}, {4, ctx.logFolder.path()}}));
    // The new name is camera, then date yyMMdd and time hhmmss from the station clock.
    EXPECT_EQ(host.cams[2].file, QStringLiteral("/e/VCLog/video/V2_060101_235959.avi"));

    setClock(QDateTime(QDate(2006, 1, 2), QTime(0, 0, 1)));
    // After midnight every recording splits, including the two just moved, since their names carry
    // the old date.
    ASSERT_TRUE(tick());
    EXPECT_EQ(host.starts, (QVector<FakeHost::Start>{{2, ctx.logFolder.path()},
                                                     {4, ctx.logFolder.path()},
                                                     {0, ctx.logFolder.path()},
                                                     {1, ctx.logFolder.path()},
                                                     {2, ctx.logFolder.path()},
                                                     {3, ctx.logFolder.path()},
                                                     {4, ctx.logFolder.path()}}));
    EXPECT_EQ(host.cams[0].file, QStringLiteral("/e/VCLog/video/V0_060102_000001.avi"));
    EXPECT_EQ(host.cams[1].file, QStringLiteral("/e/VCLog/video/V1_060102_000001.avi"))
        << "a motion recording that lasts past midnight is split too";

    ASSERT_TRUE(tick());  // the same day again: nothing more
    // Files named with the new date are not split again.
    EXPECT_EQ(host.starts.size(), 7);
}

// ---- start-up ----

struct ChooseCase {
    const char *name;
    // Whether the test runs in user mode.
    bool user;
    const char *userFolder;
    const char *lastLog;
    qint64 freeA, freeB;  // MB on /a/ and /b/
    const char *result;   // "<prog>" stands for the program folder
    const char *firstLine;
    // Whether a user-mode fallback turned auto mode on and stored the chosen folder as the user
    // folder.
    bool switchedToAuto;
};

class StorageChoose : public StorageTest, public ::testing::WithParamInterface<ChooseCase> {};

TEST_P(StorageChoose, ChoosesTheLogFolder) {
    const ChooseCase c = GetParam();
    if (c.user) userMode();
    // Stored even in auto mode, where only the user-mode cases read it.
    ctx.settings.setValue(QStringLiteral("E_storage_user"), QLatin1String(c.userFolder));
    ctx.settings.setValue(QStringLiteral("SYS_last_log"), QLatin1String(c.lastLog));
    disks.addDisk(QStringLiteral("/a/"), c.freeA);
    disks.addDisk(QStringLiteral("/b/"), c.freeB);
    const QString expected =
        QString::fromLatin1(c.result).replace(QStringLiteral("<prog>"), ctx.folders.program);

    // chooseLogFolder returns the folder with a trailing "/" and records its lines.
    EXPECT_EQ(storage.chooseLogFolder(), expected);

    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.first(), QString::fromLatin1(c.firstLine).replace(QStringLiteral("<prog>"),
                                                                      ctx.folders.program));
    // Auto mode is on afterwards unless a user-mode choice was kept.
    EXPECT_EQ(ctx.flag(QStringLiteral("RB_storage_auto")), !c.user || c.switchedToAuto);
    if (c.switchedToAuto) {
        EXPECT_EQ(ctx.setting(QStringLiteral("E_storage_user")), expected);
    }
    // A chosen volume folder gets its video subfolder made on the fake disk; the program-folder
    // fallback is not checked.
    if (!expected.startsWith(ctx.folders.program)) {
        EXPECT_TRUE(disks.folders.contains(expected + QStringLiteral("video")));
    }
}

// User fallback takes the first volume with at least 50 MB: 40/60 → /b/, 50/60 → /a/, 49/0 →
// program folder. Auto search needs at least 500 MB: 499/500 → /b/, 499/10 → program folder. A
// last log on an existing volume is kept even with 1 MB free.
INSTANTIATE_TEST_SUITE_P(
    Cases, StorageChoose,
    ::testing::Values(
        ChooseCase{"UserFolder", true, "/b/rec", "", 10, 100, "/b/rec/",
                   "log_use_user_folder|/b/rec/", false},
        ChooseCase{"UserFolderEmpty", true, "", "", 40, 60, "/b/VCLog/",
                   "log_drive_not_exist|", true},
        ChooseCase{"UserFolderOnNoVolume", true, "/nowhere/rec/", "", 50, 60, "/a/VCLog/",
                   "log_drive_not_exist|", true},
        ChooseCase{"UserFallbackFindsNone", true, "C:\\Rec\\", "", 49, 0, "<prog>VCLog/",
                   "log_drive_not_exist|", true},
        ChooseCase{"LastLog", false, "", "/b/VCLog/", 900, 1, "/b/VCLog/",
                   "log_use_last_log|/b/VCLog/", false},
        ChooseCase{"LastLogOnNoVolume", false, "", "E:\\VCLog\\", 499, 500, "/b/VCLog/",
                   "log_folder_setup|/b/VCLog.", false},
        ChooseCase{"NoVolumeWithRoom", false, "", "", 499, 10, "<prog>VCLog/",
                   "log_no_space|<prog>VCLog.", false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(StorageTest, DiskTheStationMayNotWriteIsLeftOutWithOneLine) {
    disks.addDisk(QStringLiteral("/a/"), 100000);
    disks.addDisk(QStringLiteral("/b/"), 600);
    disks.addDisk(QStringLiteral("/c/"), 700);
    // /a/ has the most room but the station may not write it; the choice passes over it.
    disks.closed = {QStringLiteral("/a/")};

    // /b/ is the first remaining volume with at least 500 MB.
    EXPECT_EQ(storage.chooseLogFolder(), QStringLiteral("/b/VCLog/"));
    EXPECT_EQ(count(QStringLiteral("log_volume_left_out|/a/")), 1);
    EXPECT_FALSE(disks.folders.contains(QStringLiteral("/a/VCLog/video")));

    // The log disk is full: every search passes over the closed disk, which is not said again.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(tick());
    EXPECT_GE(countKey("msg_log_full"), 1);
    EXPECT_EQ(countKey("log_volume_left_out"), 1);
    EXPECT_EQ(ctx.logFolder.path(), QStringLiteral("/b/VCLog/"));
}

TEST_F(StorageTest, ChoiceLogsTheFreeSpaceWithTwoDecimals) {
    disks.addDisk(QStringLiteral("/a/"), 12345);
    EXPECT_EQ(storage.chooseLogFolder(), QStringLiteral("/a/VCLog/"));
    // At start-up free space is written with two decimals, unlike the tick's whole-MB line.
    EXPECT_EQ(lines, (QStringList{QStringLiteral("log_folder_setup|/a/VCLog."),
                                  QStringLiteral("log_logdisk_free|12,345.00 Mb.")}));
}

// ---- Storage page and wiring ----

TEST_F(StorageTest, DriveListAndAssignButton) {
    // The third argument is the total size shown in brackets in the drive text.
    disks.addDisk(QStringLiteral("/"), 2000, 10000);
    disks.addDisk(QStringLiteral("/d/"), 1500, 3000);
    ctx.logFolder.set(QStringLiteral("/d/VCLog/"));

    const QVector<DriveListItem> items = storage.driveList();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].text, QStringLiteral("/: System/Log Drive   2,000 Mb  (10,000 Mb)"));
    EXPECT_FALSE(items[0].inUse);
    EXPECT_EQ(items[1].text, QStringLiteral("/d: Log Drive            1,500 Mb  (3,000 Mb)"));
    // Only the volume that holds the log folder is marked in use.
    EXPECT_TRUE(items[1].inUse);

    storage.assignLogFolder(QStringLiteral("/srv/data"));
    // VCLog/ is added with one separator, whether or not the path ends in "/"; root gives
    // "/VCLog/", not "//VCLog/".
    EXPECT_EQ(ctx.setting(QStringLiteral("E_storage_user")), QStringLiteral("/srv/data/VCLog/"));
    storage.assignLogFolder(QStringLiteral("/"));
    EXPECT_EQ(ctx.setting(QStringLiteral("E_storage_user")), QStringLiteral("/VCLog/"));
}

TEST_F(StorageTest, TickRunsOnItsOwnTimerAndLeavesOneSecondToTheNext) {
    disks.addDisk(QStringLiteral("/e/"), 5000);
    ctx.logFolder.set(QStringLiteral("/e/VCLog/"));
    host.record(4, Rec::Manual, QStringLiteral("/e/VCLog/~V4.avi"));

    QTimer *t = &storage.storageTimer;
    EXPECT_EQ(t->objectName(), QStringLiteral("T_Sys"));
    // 30 seconds until the first tick; starting it with 1 ms below makes it fire at once.
    EXPECT_EQ(t->interval(), 30000);
    t->start(1);
    // Polls for up to five seconds (500 × 10 ms) for the holding-file recording to be moved.
    for (int i = 0; i < 500 && host.starts.isEmpty(); ++i) QTest::qWait(10);
    ASSERT_EQ(host.starts.size(), 1);
    // After a tick the timer is set so the next tick comes one second later.
    EXPECT_EQ(t->interval(), 1000);
    t->stop();
}

}  // namespace
}  // namespace vc::test
