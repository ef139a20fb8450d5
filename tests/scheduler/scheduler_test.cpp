/*
 * Drives the scheduler tick by tick against two live cameras and checks what schedule rows do to
 * recording, camera arming and the system switch. The test owns the clock through one atomic
 * millisecond value, and tickAt sets it and calls scheduleTick directly, so each case picks exact
 * seconds and weekdays. A row acts in its start and stop minutes only, once per minute however
 * many ticks fall in it, and only on the ticked days. Recording changes it makes are logged with a
 * <SCHEDULER> suffix, which the tests count.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <atomic>

#include "alarm/arming_control.h"
#include "platform/clock.h"
#include "recording/recording_control.h"
#include "scheduler/scheduler.h"
#include "support/station_fixture.h"
#include "support/wait.h"

using vc::testing::liveProfile;
using vc::testing::quickCamera;
using vc::testing::StationFixture;

namespace {

// Monday 14 December 2026 and the days after it.
QDate weekday(int dayOfWeek) { return QDate(2026, 12, 13 + dayOfWeek); }

// Two live cameras on a station whose clock the test sets.
class SchedulerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Each day mask below relies on weekday(1) being a Monday.
        ASSERT_EQ(weekday(1).dayOfWeek(), 1);
        setClock(weekday(1), QTime(7, 0));
        // The hook reads nowMs on every call, so setClock moves the time for all readers without
        // setting the hook again.
        vc::Clock::setForTesting([this] { return QDateTime::fromMSecsSinceEpoch(nowMs.load()); });
        for (int n = 0; n < 2; ++n) f.writeProfile(n, liveProfile(n));
        f.startCameras();
        // Each camera gets up to 10 s to connect before any row can start it.
        for (int n = 0; n < 2; ++n) ASSERT_TRUE(vc::testing::waitUntil([&] { return cam(n).capture().isConnected(); }, 10000));
    }
    void TearDown() override { vc::Clock::setForTesting({}); }

    // Capture workers read the clock too: it is kept in one atomic value.
    void setClock(QDate day, QTime time) { nowMs = QDateTime(day, time).toMSecsSinceEpoch(); }
    // One tick of scheduleTimer at `time` on `day`.
    void tickAt(QDate day, QTime time) {
        setClock(day, time);
        scheduler().scheduleTick();
    }
    void add(const char *code) { scheduler().store({QLatin1String(code), QStringLiteral("test entry")}); }

    vc::Scheduler &scheduler() { return f.station->scheduler(); }
    vc::CameraSlot &cam(int n) { return f.cameras().slot(n); }
    // Counts log lines equal to line, so a start logged twice counts as 2.
    int count(const QString &line) const { return int(f.texts().count(line)); }
    // The cameras' titles (C<n>) name them in the log.
    QString recStart(int n) { return f.msg("log_rec_start") + "C" + QString::number(n) + " <SCHEDULER>"; }
    QString recStop(int n) { return f.msg("log_rec_stop") + "C" + QString::number(n) + " <SCHEDULER>"; }

    std::atomic<qint64> nowMs{0};
    StationFixture f{{quickCamera(), quickCamera()}};
};

// 07:59:59 is before the start minute. All sixty ticks of 08:00 must then give one start and one
// logged line.
TEST_F(SchedulerTest, TheSixtyTicksOfAStartMinuteStartOnceAndTheStopMinuteStopsOnce) {
    add("100;08000900;1000000000000000;1111111");
    tickAt(weekday(1), QTime(7, 59, 59));
    EXPECT_FALSE(cam(0).recording());
    for (int s = 0; s < 60; ++s) tickAt(weekday(1), QTime(8, 0, s));
    EXPECT_TRUE(cam(0).recording());
    EXPECT_FALSE(cam(1).recording()) << "slot 1 is not in the mask";
    EXPECT_EQ(count(recStart(0)), 1);
    EXPECT_EQ(f.texts().filter("<SCHEDULER>").size(), 1);

    // The recording is real: the capture writes its dated file.
    const QString video = f.logFolder() + "/video";
    // Waits up to 10 s for a non-empty V0_*.avi file in the video folder, which shows that slot 0
    // really records.
    ASSERT_TRUE(vc::testing::waitUntil(
        [&] {
            QDirIterator it(video, {"V0_*.avi"}, QDir::Files);
            while (it.hasNext())
                if (QFileInfo(it.next()).size() > 0) return true;
            return false;
        },
        10000));

    // Minutes 08:01, 08:08 and on to 08:57 lie between start and stop and must change nothing.
    for (int m = 1; m < 60; m += 7) tickAt(weekday(1), QTime(8, m));
    EXPECT_TRUE(cam(0).recording()) << "between start and stop nothing happens";
    for (int s = 0; s < 60; ++s) tickAt(weekday(1), QTime(9, 0, s));
    EXPECT_FALSE(cam(0).recording());
    EXPECT_EQ(count(recStop(0)), 1);
    EXPECT_EQ(f.texts().filter("<SCHEDULER>").size(), 2);
}

// With Monday only, the Monday 22:00 start runs, but the Tuesday 06:00 stop does not, since the
// stop's own weekday is checked. With Monday and Tuesday, 06:00:30 is still in the stop minute;
// Tuesday 22:00 starts again and Wednesday is skipped, for two starts and one stop.
TEST_F(SchedulerTest, ANightEntryRunsOnlyOnTheTickedDays) {
    add("100;22000600;1000000000000000;1000000");  // Monday only
    tickAt(weekday(1), QTime(22, 0));
    EXPECT_TRUE(cam(0).recording()) << "starts on Monday at 22:00";
    tickAt(weekday(2), QTime(6, 0));
    EXPECT_TRUE(cam(0).recording()) << "the stop falls on Tuesday, which is not ticked";
    tickAt(weekday(2), QTime(22, 0));
    EXPECT_EQ(count(recStart(0)), 1);

    scheduler().removeAt(0);
    add("100;22000600;1000000000000000;1100000");  // Monday and Tuesday
    tickAt(weekday(2), QTime(6, 0, 30));
    EXPECT_FALSE(cam(0).recording()) << "Tuesday 06:00 stops it";
    tickAt(weekday(2), QTime(22, 0));
    EXPECT_TRUE(cam(0).recording()) << "Tuesday 22:00 starts it again";
    tickAt(weekday(3), QTime(6, 0));
    EXPECT_TRUE(cam(0).recording()) << "Wednesday is not ticked";
    EXPECT_EQ(count(recStart(0)), 2);
    EXPECT_EQ(count(recStop(0)), 1);
}

// A start equal to its stop acts only as a start, on Thursday and again on Friday, giving one
// start line and no stop.
TEST_F(SchedulerTest, AStartEqualToTheStopOnlyStarts) {
    add("100;08000800;1000000000000000;1111111");
    for (int s = 0; s < 60; s += 5) tickAt(weekday(4), QTime(8, 0, s));
    EXPECT_TRUE(cam(0).recording());
    tickAt(weekday(5), QTime(8, 0));
    EXPECT_TRUE(cam(0).recording()) << "the next day's minute is a start again, never a stop";
    EXPECT_EQ(count(recStart(0)), 1);
    EXPECT_EQ(count(recStop(0)), 0);
}

TEST_F(SchedulerTest, DayMasksChooseTheWeekdays) {
    const struct {
        const char *days;
        int weekday;
        bool starts;
    } cases[] = {{"1000000", 1, true},  {"1000000", 2, false}, {"0000001", 7, true}, {"0000001", 6, false},
                 {"0010000", 3, true},  {"1101111", 3, false}, {"1111111", 5, true}, {"0000010", 6, true}};
    // Each case clears the list and stops slot 0 by hand, so it begins with no row and no
    // recording.
    for (const auto &c : cases) {
        while (!scheduler().schedule().isEmpty()) scheduler().removeAt(0);
        if (cam(0).recording()) f.station->recording().toggleRecording(0);
        scheduler().store({QStringLiteral("100;08000900;1000000000000000;") + QLatin1String(c.days), QString()});
        // A minute of its own per case: each starts afresh.
        tickAt(weekday(c.weekday).addDays(7 * (&c - cases)), QTime(8, 0));
        EXPECT_EQ(cam(0).recording(), c.starts) << c.days << " on day " << c.weekday;
    }
}

TEST_F(SchedulerTest, AStartActsOnlyOnCamerasNotYetInTheWantedState) {
    // Slot 1 is already recording, so only slot 0 is started and logged: one new line in all.
    f.station->recording().toggleRecording(1);  // slot 1 records by hand already
    const int before = int(f.lines.size());
    add("100;08000900;1100000000000000;1111111");
    tickAt(weekday(1), QTime(8, 0));
    EXPECT_TRUE(cam(0).recording());
    EXPECT_TRUE(cam(1).recording());
    EXPECT_EQ(count(recStart(0)), 1);
    EXPECT_EQ(count(recStart(1)), 0);
    EXPECT_EQ(int(f.lines.size()) - before, 1);
    // The stop acts on what it finds, whoever started it.
    tickAt(weekday(1), QTime(9, 0));
    EXPECT_FALSE(cam(0).recording());
    EXPECT_FALSE(cam(1).recording());
    EXPECT_EQ(count(recStop(1)), 1);
}

// After the operator stops slot 0 at 08:00:00, the 59 later ticks of that minute do not start it
// again.
TEST_F(SchedulerTest, ARecordingStoppedByHandInItsStartMinuteStaysStopped) {
    add("100;08000900;1000000000000000;1111111");
    tickAt(weekday(1), QTime(8, 0, 0));
    ASSERT_TRUE(cam(0).recording());
    f.station->recording().toggleRecording(0);  // the operator stops it at once
    for (int s = 1; s < 60; ++s) tickAt(weekday(1), QTime(8, 0, s));
    EXPECT_FALSE(cam(0).recording());
    EXPECT_EQ(count(recStart(0)), 1);
    // The next day's start minute starts it again.
    tickAt(weekday(2), QTime(8, 0));
    EXPECT_TRUE(cam(0).recording());
}

TEST_F(SchedulerTest, ACameraThatCannotFollowIsTriedAgainWithinTheMinute) {
    // Slot 2 has no device, so in the whole start minute no start line is logged and its recording
    // note is left empty.
    add("100;08000900;0010000000000000;1111111");  // slot 2 has no device
    const int before = int(f.lines.size());
    for (int s = 0; s < 60; ++s) tickAt(weekday(1), QTime(8, 0, s));
    EXPECT_FALSE(cam(2).recording());
    EXPECT_EQ(int(f.lines.size()), before) << "an absent camera is not logged as started";
    EXPECT_TRUE(cam(2).recordingNote().isEmpty()) << "the toggle consumed the suffix";
}

// Camera rows toggle each slot's arming and log log_arm_1, the title and then log_arm_2 or
// log_arm_3. The system row drives the arming control: the system is disarmed first, armed at
// Monday 20:00 and disarmed at Tuesday 06:00, since every day is ticked.
TEST_F(SchedulerTest, ArmEntriesUseTheArmTogglesAndTheSystemSwitch) {
    add("010;08000900;0100000000000000;1111111");
    add("001;20000600;;1111111");
    vc::ArmingControl &arming = f.station->arming();
    arming.setSystemArmed(false);
    for (int s = 0; s < 60; s += 10) tickAt(weekday(1), QTime(8, 0, s));
    EXPECT_TRUE(cam(1).armed());
    EXPECT_FALSE(cam(0).armed());
    EXPECT_EQ(count(f.msg("log_arm_1") + "C1" + f.msg("log_arm_2")), 1);
    tickAt(weekday(1), QTime(9, 0));
    EXPECT_FALSE(cam(1).armed());
    EXPECT_EQ(count(f.msg("log_arm_1") + "C1" + f.msg("log_arm_3")), 1);

    tickAt(weekday(1), QTime(20, 0));
    EXPECT_TRUE(arming.systemArmed());
    tickAt(weekday(2), QTime(6, 0));
    EXPECT_FALSE(arming.systemArmed());
}

TEST_F(SchedulerTest, AShortMaskActsOnlyOnTheSlotsItCovers) {
    // applyToCameras takes the action, the mask and the task digits. "01" arms slot 1 only, a
    // 20-digit mask acts only up to the last slot, and task "011" changes neither arming nor
    // recording.
    scheduler().applyToCameras(vc::ScheduleAction::START, QStringLiteral("01"), QStringLiteral("010"));
    EXPECT_FALSE(cam(0).armed());
    EXPECT_TRUE(cam(1).armed());
    scheduler().applyToCameras(vc::ScheduleAction::STOP, QStringLiteral("11111111111111111111"), QStringLiteral("010"));
    EXPECT_FALSE(cam(1).armed()) << "a mask longer than the slots stops at the last slot";
    scheduler().applyToCameras(vc::ScheduleAction::START, QStringLiteral("11"), QStringLiteral("011"));
    EXPECT_FALSE(cam(0).armed() || cam(0).recording()) << "an unknown task does nothing";
}

// After start-up, scheduleTimer runs as T_sch every 1000 ms. With the clock inside 08:00 and no
// manual tick, the timer alone must start slot 1 within 5 s.
TEST_F(SchedulerTest, TheTimerTicksEverySecondFromStartUp) {
    EXPECT_EQ(scheduler().scheduleTimer.objectName(), "T_sch");
    EXPECT_EQ(scheduler().scheduleTimer.interval(), 1000);
    EXPECT_TRUE(scheduler().scheduleTimer.isActive());
    // Left to the timer alone, an entry starts within its minute.
    setClock(weekday(1), QTime(8, 0, 1));
    add("100;08000900;0100000000000000;1111111");
    ASSERT_TRUE(vc::testing::waitUntil([&] { return cam(1).recording(); }, 5000));
}

}  // namespace
