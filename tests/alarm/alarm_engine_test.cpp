#include <gtest/gtest.h>

#include "support/wait.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <functional>
#include <map>

#include "alarm/alarm_actions.h"
#include "alarm/arming_control.h"
#include "alarm/motion_alarm.h"
#include "platform/clock.h"
#include "recording/recording_control.h"
#include "support/station_fixture.h"

using vc::LightState;
using vc::testing::quickCamera;
using vc::testing::StationFixture;

namespace {

const char *kProfile =
    "TITLE=%2\r\nV_DEV=%1\r\nV_PRT=0\r\nA_DEV=0\r\nA_PRT=0\r\nACTIVE=True\r\nM_SEN=12\r\n"
    "VCODEC=Motion JPEG\r\nACODEC=PCM\r\n";

// Four live cameras; the polls read levels the test sets, and fired alarms are counted.
class AlarmTest : public ::testing::Test {
protected:
    void SetUp() override {
        vc::Clock::setForTesting([] { return QDateTime(QDate(2005, 7, 12), QTime(14, 30, 15)); });
        for (int n = 0; n < 4; ++n) f.writeProfile(n, QString::fromLatin1(kProfile).arg(n).arg(QStringLiteral("Door %1").arg(n)));
        f.startCameras();
        // Alarms come from pictures: wait until every camera delivers them.
        for (int n = 0; n < 4; ++n)
            ASSERT_TRUE(vc::testing::waitUntil([&] { return !cam(n).capture().frameImage().isNull(); }, 10000));
        arming().motionLevel = [this](int n) { return levels[n]; };
        arming().motionAlarm = [this](int n) { fired.push_back(n); };
    }
    void TearDown() override { vc::Clock::setForTesting({}); }
    vc::ArmingControl &arming() { return f.station->arming(); }
    vc::MotionAlarmActions &alarms() { return f.station->alarms(); }
    vc::RecordingControl &rec() { return f.station->recording(); }
    vc::CameraSlot &cam(int n) { return f.cameras().slot(n); }
    void set(const char *key, const QString &value) { f.settings().setValue(key, value); }
    // An executable shell script in the test's folder.
    QString writeScript(const char *name, const QByteArray &text) {
        const QString path = f.dir.filePath(QLatin1String(name));
        QFile s(path);
        EXPECT_TRUE(s.open(QIODevice::WriteOnly));
        s.write(text);
        s.close();
        s.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

    StationFixture f{{quickCamera(), quickCamera(), quickCamera(), quickCamera()}};
    std::map<int, int> levels;
    std::vector<int> fired;
};

}  // namespace

TEST_F(AlarmTest, ArmingAndDisarmingLogOnlyForConnectedCameras) {
    arming().toggleArmed(3);
    EXPECT_TRUE(cam(3).armed());
    EXPECT_EQ(f.texts().last(), f.msg("log_arm_1") + "Door 3" + f.msg("log_arm_2"));
    EXPECT_EQ(cam(3).motionPollInterval(), 5000) << "the first poll waits for the arm delay";
    arming().toggleArmed(3);
    EXPECT_FALSE(cam(3).armed());
    EXPECT_EQ(f.texts().last(), f.msg("log_arm_1") + "Door 3" + f.msg("log_arm_3"));

    const int before = int(f.lines.size());
    arming().toggleArmed(9);  // no device behind slot 9
    EXPECT_FALSE(cam(9).armed());
    EXPECT_EQ(cam(9).light(), LightState::Idle);
    EXPECT_EQ(f.lines.size(), before);
}

TEST_F(AlarmTest, TwiceTheLevelMustExceedTheThreshold) {
    arming().toggleArmed(0);
    levels[0] = 6;
    arming().pollMotion(0);
    EXPECT_EQ(cam(0).light(), LightState::Live);
    EXPECT_EQ(cam(0).motionPollInterval(), 100);
    EXPECT_TRUE(fired.empty());
    levels[0] = 7;
    arming().pollMotion(0);
    EXPECT_EQ(cam(0).light(), LightState::Motion);
    EXPECT_EQ(fired, std::vector<int>{0});
}

TEST_F(AlarmTest, GroupsFireOnlyWhenNoMemberIsQuiet) {
    set("RBm_group", "True");
    set("CB_Gcam0", "0");
    set("CB_Gcam1", "0");
    set("CB_Gcam2", "8");
    set("CB_Gcam3", "1");
    for (int n = 0; n < 3; ++n) arming().toggleArmed(n);
    levels = {{0, 20}, {1, 0}, {2, 20}, {3, 0}};
    arming().pollMotion(1);  // slot 1 quiet: lime
    arming().pollMotion(0);
    EXPECT_TRUE(fired.empty()) << "a quiet member blocks";
    arming().pollMotion(2);
    EXPECT_EQ(fired, std::vector<int>{2}) << "an ungrouped camera fires at once";
    levels[1] = 20;
    arming().pollMotion(1);  // slot 1 sees motion too; slot 0 is red already
    EXPECT_EQ(fired, (std::vector<int>{2, 1}));
    arming().pollMotion(0);
    EXPECT_EQ(fired, (std::vector<int>{2, 1, 0}));

    // A member that is connected but disarmed shows lime for good: its group never fires.
    fired.clear();
    arming().toggleArmed(1);
    EXPECT_EQ(cam(1).light(), LightState::Live);
    for (int i = 0; i < 3; ++i) arming().pollMotion(0);
    EXPECT_TRUE(fired.empty()) << "a disarmed member blocks forever";
}

TEST_F(AlarmTest, ManualRecordingsAndTheSystemSwitchPausePolls) {
    arming().toggleArmed(0);
    levels[0] = 50;
    f.station->recording().toggleRecording(0);  // recording by hand
    arming().pollMotion(0);
    EXPECT_EQ(cam(0).light(), LightState::Live);
    EXPECT_TRUE(fired.empty());
    f.station->recording().toggleRecording(0);

    arming().setSystemArmed(false);
    arming().pollMotion(0);
    EXPECT_EQ(cam(0).light(), LightState::Live);
    EXPECT_TRUE(fired.empty());
    arming().setSystemArmed(true);
    arming().pollMotion(0);
    EXPECT_EQ(fired, std::vector<int>{0});
}

TEST_F(AlarmTest, ArmAllFollowsSlotZero) {
    arming().toggleArmed(2);
    arming().toggleArmAll();
    for (int n = 0; n < 4; ++n) EXPECT_TRUE(cam(n).armed()) << n;
    arming().toggleArmAll();
    for (int n = 0; n < 4; ++n) EXPECT_FALSE(cam(n).armed()) << n;
}

TEST_F(AlarmTest, AnEpisodeIsOneEventAndEndsAfterTheRecordLength) {
    set("CB_motion_capture", "True");
    set("CB_motion_rec", "True");
    set("E_motion_rec_length", "15");
    set("CB_motion_mail", "True");
    set("E_email_size", "5000");
    alarms().motionAlarm(3);
    EXPECT_TRUE(cam(3).isMotionRecording());
    EXPECT_EQ(cam(3).episodeLengthMs(), 15000);
    QTest::qWait(300);
    alarms().motionAlarm(3);  // fires again within the episode: only the countdown restarts
    EXPECT_GT(cam(3).episodeRemainingMs(), 14900) << "the countdown starts again in full";
    EXPECT_EQ(alarms().motionCounters()[3], 1);
    EXPECT_EQ(f.texts().filter(f.msg("log_motion_detected")).size(), 1);
    const QString frame = f.logFolder() + "frame/V3_050712_143015.jpg";
    ASSERT_TRUE(vc::testing::waitUntil([&] { return QFileInfo(frame).size() > 0; }, 5000));
    EXPECT_EQ(cam(3).capture().capFilename(), f.logFolder() + "video/V3_050712_143015.avi");

    const QString video = f.logFolder() + "video/V3_050712_143015.avi";
    ASSERT_TRUE(vc::testing::waitUntil([&] { return QFileInfo(video).size() > 10000; }, 10000));
    alarms().episodeEnded(3);
    EXPECT_FALSE(cam(3).recording());
    EXPECT_EQ(cam(3).capture().capFilename(), f.logFolder() + "~V3.avi");
    // The copy for the mail queue is made once the capture has closed the file: it is whole.
    const QString queued = f.folders().emailCache() + "V3_050712_143015.avi";
    ASSERT_TRUE(vc::testing::waitUntil([&] { return QFile::exists(queued); }, 5000));
    EXPECT_EQ(QFileInfo(queued).size(), QFileInfo(video).size());
    EXPECT_TRUE(
        vc::testing::waitUntil([&] { return QFile::exists(f.folders().emailCache() + "V3_050712_143015.jpg"); }));
}

// With motion recording off, an alarm is still an episode: continuous motion makes one
// alarm line, one still and one SMS, not one per poll; after a quiet record length the next
// motion is a new event. A recording the operator started is not ended by the episode.
TEST_F(AlarmTest, WithoutRecordingContinuousMotionIsOneEpisode) {
    set("CB_motion_rec", "False");
    set("CB_motion_capture", "True");
    set("CB_motion_sms", "True");
    set("E_mobile_no", "5550100");
    set("E_motion_rec_length", "1");
    arming().motionAlarm = [this](int n) { alarms().motionAlarm(n); };
    arming().toggleArmed(2);
    const QString line = f.msg("log_motion_detected") + "Door 2";
    auto stills = [&] { return QDir(f.logFolder() + "frame").entryList(QDir::Files).size(); };

    levels[2] = 100;
    for (int poll = 0; poll < 25; ++poll) {  // 2.5 s of motion, longer than the record length
        arming().pollMotion(2);
        QTest::qWait(100);
    }
    EXPECT_EQ(f.texts().filter(line).size(), 1);
    EXPECT_EQ(alarms().motionCounters()[2], 1);
    EXPECT_EQ(stills(), 1);
    ASSERT_TRUE(vc::testing::waitUntil([&] { return !f.texts().filter(f.msg("log_sms_fail")).isEmpty(); }));
    QTest::qWait(300);
    EXPECT_EQ(f.texts().filter(f.msg("log_sms_fail")).size(), 1) << "one SMS attempt for the episode";
    EXPECT_TRUE(cam(2).episodeRunning());

    levels[2] = 0;
    arming().pollMotion(2);
    rec().toggleRecording(2);  // the operator records meanwhile
    ASSERT_TRUE(vc::testing::waitUntil([&] { return !cam(2).episodeRunning(); }, 3000));
    EXPECT_TRUE(cam(2).recording()) << "the episode's end leaves the operator's recording alone";
    rec().toggleRecording(2);

    levels[2] = 100;
    vc::Clock::setForTesting([] { return QDateTime(QDate(2005, 7, 12), QTime(14, 30, 20)); });
    arming().pollMotion(2);
    EXPECT_EQ(f.texts().filter(line).size(), 2) << "motion after a quiet record length is a new event";
    EXPECT_TRUE(vc::testing::waitUntil([&] { return stills() == 2; })) << stills();
}

TEST_F(AlarmTest, RecordingsReachTheQueuesWithinTheirSizeLimits) {
    set("CB_motion_mail", "True");
    set("CB_motion_ftp", "True");
    set("E_email_size", "5000");
    set("E_ftp_size", "4000");
    auto makeFile = [this](const char *name, qint64 size) {
        QFile file(f.dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.resize(size);
        return file.fileName();
    };
    const QString fits = makeFile("V0_050712_143015.avi", 5000000);
    const QString tooBig = makeFile("V1_050712_143015.avi", 5000001);
    f.station->alarmActions().handOver().handOverMotionRecording(fits);
    f.station->alarmActions().handOver().handOverMotionRecording(tooBig);
    ASSERT_TRUE(vc::testing::waitUntil([&] { return QFile::exists(f.folders().emailCache() + "V0_050712_143015.avi"); }));
    EXPECT_TRUE(vc::testing::waitUntil([&] { return f.texts().contains(f.msg("log_mail_oversize") + tooBig); }));
    EXPECT_TRUE(vc::testing::waitUntil([&] { return f.texts().contains(f.msg("log_ftp_oversize") + fits); }))
        << "the FTP limit is smaller";
    EXPECT_FALSE(QFile::exists(f.folders().emailCache() + "V1_050712_143015.avi"));

    f.station->alarmActions().handOver().handOverMotionRecording(fits);  // the same name waits already: never overwritten
    EXPECT_TRUE(vc::testing::waitUntil([&] { return f.texts().contains("Cache Error (email)!"); }));
}

TEST_F(AlarmTest, ExternalProgramGetsCameraAndFrameAsArguments) {
    const QString out = f.dir.filePath("argv.txt");
    const QString script = writeScript("on alarm.sh", "#!/bin/sh\nprintf '%s|' \"$@\" > \"$OUT\"\n");
    qputenv("OUT", out.toUtf8());
    set("CB_motion_launch", "True");
    set("E_motion_launch", "'" + script + "' --cam");
    set("CB_motion_launch_id", "True");
    set("CB_motion_launch_file", "True");
    alarms().motionAlarm(3);
    ASSERT_TRUE(vc::testing::waitUntil([&] { return QFileInfo(out).size() > 0; }, 5000));
    QFile result(out);
    ASSERT_TRUE(result.open(QIODevice::ReadOnly));
    EXPECT_EQ(result.readAll(), QByteArray("--cam|3|V3_050712_143015.jpg|"));
}

TEST_F(AlarmTest, FrameCopiesNeedASavedFrame) {
    set("CB_motion_capture", "False");
    set("CB_motion_mail", "True");
    const int before = int(f.lines.size());
    alarms().motionAlarm(2);
    EXPECT_EQ(f.lines.size(), before + 1) << "only the alarm line, the skipped copy is silent";
    EXPECT_TRUE(QDir(f.folders().emailCache()).isEmpty());
}

// The program is told the still's name: it starts once the still is on disk, and a still
// that cannot be written (a camera with no picture) is logged.
TEST_F(AlarmTest, TheProgramToldTheStillStartsOnceTheStillIsWritten) {
    const QString out = f.dir.filePath("seen.txt");
    const QString script =
        writeScript("look.sh", "#!/bin/sh\nif [ -s \"$FRAMES/$2\" ]; then echo written; else echo missing; fi > \"$OUT\"\n");
    qputenv("OUT", out.toUtf8());
    qputenv("FRAMES", (f.logFolder() + "frame").toUtf8());
    set("CB_motion_capture", "True");
    set("CB_motion_launch", "True");
    set("E_motion_launch", "'" + script + "'");
    set("CB_motion_launch_id", "True");
    set("CB_motion_launch_file", "True");

    alarms().motionAlarm(1);
    EXPECT_EQ(f.texts().last(), f.msg("log_motion_detected") + "Door 1") << "the alarm line comes first";
    ASSERT_TRUE(vc::testing::waitUntil([&] { return QFileInfo(out).size() > 0; }, 5000));
    QFile result(out);
    ASSERT_TRUE(result.open(QIODevice::ReadOnly));
    EXPECT_EQ(result.readAll(), QByteArray("written\n"));
    EXPECT_FALSE(f.texts().contains(f.msg("log_still_fail") + f.logFolder() + "frame/V1_050712_143015.jpg"));

    alarms().motionAlarm(9);  // no camera behind slot 9: no picture to save
    const QString missing = f.logFolder() + "frame/V9_050712_143015.jpg";
    EXPECT_TRUE(vc::testing::waitUntil([&] { return f.texts().contains(f.msg("log_still_fail") + missing); }));
    EXPECT_FALSE(QFile::exists(missing));
}

namespace {

// The clock of the episode tests: each step of a test moves it on, so every alarm and
// recording gets a name of its own.
QDateTime episodeClock = QDateTime(QDate(2005, 7, 12), QTime(14, 30, 15));
void setEpisodeClock(const QDateTime &t) {
    episodeClock = t;
    vc::Clock::setForTesting([] { return episodeClock; });
}

int filesIn(const QString &folder, const QString &pattern) {
    return int(QDir(folder).entryList({pattern}, QDir::Files).size());
}

}  // namespace

// Disarming a camera in any of its ways ends its episode: the alarm's recording stops and
// is handed over as at a normal end. Arming it again while the scene still moves raises a
// new alarm at the next poll.
TEST_F(AlarmTest, DisarmingEndsTheEpisodeAndArmingAgainAlarmsAfresh) {
    set("CB_motion_rec", "True");
    set("CB_motion_mail", "True");
    set("E_email_size", "50000");
    set("E_motion_rec_length", "60");
    arming().motionAlarm = [this](int n) { alarms().motionAlarm(n); };
    struct Case {
        const char *how;
        std::function<void(int n)> disarm, arm;
    } cases[] = {
        {"its button", [this](int n) { arming().toggleArmed(n); }, [this](int n) { arming().toggleArmed(n); }},
        {"arm-all", [this](int) { arming().toggleArmAll(); }, [this](int) { arming().toggleArmAll(); }},
        {"the system switch", [this](int) { arming().setSystemArmed(false); },
         [this](int) { arming().setSystemArmed(true); }},
    };
    QDateTime t(QDate(2005, 7, 12), QTime(15, 0, 0));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.how);
        const int n = 0;  // arm-all follows slot 0
        setEpisodeClock(t = t.addSecs(60));
        const QString line = f.msg("log_motion_detected") + "Door 0";
        const int alarmsBefore = int(f.texts().filter(line).size());
        arming().toggleArmed(n);
        ASSERT_TRUE(cam(n).armed());
        levels[n] = 100;
        arming().pollMotion(n);  // the first poll, after the arm delay
        ASSERT_EQ(f.texts().filter(line).size(), alarmsBefore + 1);
        ASSERT_TRUE(cam(n).isMotionRecording());
        const QString video = cam(n).capture().capFilename();
        ASSERT_TRUE(vc::testing::waitUntil([&] { return QFileInfo(video).size() > 0; }, 10000));

        setEpisodeClock(t = t.addSecs(5));
        c.disarm(n);
        EXPECT_FALSE(cam(n).episodeRunning()) << "the episode ends with the watch";
        EXPECT_FALSE(cam(n).recording()) << "the alarm's recording stops";
        const QString queued = f.folders().emailCache() + QFileInfo(video).fileName();
        EXPECT_TRUE(vc::testing::waitUntil([&] { return QFile::exists(queued); }, 10000)) << "and is handed over";

        setEpisodeClock(t = t.addSecs(5));
        c.arm(n);
        // The scene still moves: the poll timer, running again, raises a new alarm.
        EXPECT_TRUE(vc::testing::waitUntil([&] { return f.texts().filter(line).size() == alarmsBefore + 2; }, 3000));
        EXPECT_TRUE(cam(n).isMotionRecording());
        EXPECT_NE(cam(n).capture().capFilename(), video);

        // Leave the camera disarmed and quiet for the next way.
        levels[n] = 0;
        for (int k = 0; k < 4; ++k)
            if (cam(k).armed()) arming().toggleArmed(k);
        ASSERT_FALSE(cam(n).recording());
    }
}

// Each action of the alarm follows its setting from the next alarm: switched on or off
// while an episode runs, the episode's later motion does not do it (or undo it), and the
// next alarm does what the setting now says. Motion recording is the exception: switched
// on during an episode it starts at the next poll that sees motion.
TEST_F(AlarmTest, SettingsSwitchedDuringAnEpisodeApplyFromTheNextAlarm) {
    const QString programOut = f.dir.filePath("program.txt");
    const QString script = writeScript("count.sh", "#!/bin/sh\necho run >> \"$PROGRAM_OUT\"\n");
    qputenv("PROGRAM_OUT", programOut.toUtf8());
    set("E_motion_launch", "'" + script + "'");
    set("E_mobile_no", "5550100");
    set("E_motion_rec_length", "60");
    set("E_email_size", "50000");
    set("E_ftp_size", "50000");
    const QString frames = f.logFolder() + "frame";
    auto programRuns = [&] {
        QFile file(programOut);
        return file.open(QIODevice::ReadOnly) ? int(file.readAll().count('\n')) : 0;
    };
    struct Case {
        const char *key;
        std::function<int()> effects;  // how many times the action has happened
    } cases[] = {
        {"CB_motion_capture", [&] { return filesIn(frames, "*.jpg"); }},
        {"CB_motion_mail", [&] { return filesIn(f.folders().emailCache(), "*.jpg"); }},
        {"CB_motion_ftp", [&] { return filesIn(f.folders().ftpCache(), "*.jpg"); }},
        {"CB_motion_sms", [&] { return int(f.texts().filter(f.msg("log_sms_fail")).size()); }},
        {"CB_motion_launch", programRuns},
    };
    const int n = 2;
    QDateTime t(QDate(2005, 7, 12), QTime(16, 0, 0));
    for (const Case &c : cases) {
        for (const bool switchOn : {true, false}) {
            SCOPED_TRACE(std::string(c.key) + (switchOn ? " switched on" : " switched off"));
            // The still is what mail and FTP copy: it stays on for them.
            set("CB_motion_capture", "True");
            for (const char *key : {"CB_motion_mail", "CB_motion_ftp", "CB_motion_sms", "CB_motion_launch"})
                set(key, "False");
            set(c.key, switchOn ? "False" : "True");

            setEpisodeClock(t = t.addSecs(60));
            const int before = c.effects();
            alarms().motionAlarm(n);
            const int afterFirst = before + (switchOn ? 0 : 1);
            ASSERT_TRUE(vc::testing::waitUntil([&] { return c.effects() == afterFirst; }, 5000));

            set(c.key, switchOn ? "True" : "False");
            setEpisodeClock(t = t.addSecs(5));
            alarms().motionAlarm(n);  // the same episode
            QTest::qWait(400);
            EXPECT_EQ(c.effects(), afterFirst) << "motion during the episode is no new alarm";

            alarms().episodeEnded(n);
            setEpisodeClock(t = t.addSecs(5));
            alarms().motionAlarm(n);  // the next alarm
            const int afterNext = afterFirst + (switchOn ? 1 : 0);
            EXPECT_TRUE(vc::testing::waitUntil([&] { return c.effects() == afterNext; }, 5000)) << c.effects();
            QTest::qWait(switchOn ? 0 : 400);
            EXPECT_EQ(c.effects(), afterNext);
            alarms().episodeEnded(n);
        }
    }
}

TEST_F(AlarmTest, MotionRecordingSwitchedOnDuringAnEpisodeRecordsAtTheNextMotion) {
    set("CB_motion_rec", "False");
    set("E_motion_rec_length", "60");
    set("CB_motion_mail", "True");
    set("E_email_size", "50000");
    setEpisodeClock(QDateTime(QDate(2005, 7, 12), QTime(17, 0, 0)));
    alarms().motionAlarm(0);
    EXPECT_FALSE(cam(0).recording());
    set("CB_motion_rec", "True");
    setEpisodeClock(QDateTime(QDate(2005, 7, 12), QTime(17, 0, 20)));
    alarms().motionAlarm(0);  // motion again, within the episode
    EXPECT_TRUE(cam(0).isMotionRecording());
    EXPECT_EQ(cam(0).capture().capFilename(), f.logFolder() + "video/V0_050712_170020.avi");
    EXPECT_EQ(f.texts().filter(f.msg("log_motion_detected") + "Door 0").size(), 1) << "still one event";
    ASSERT_TRUE(vc::testing::waitUntil(
        [&] { return QFileInfo(f.logFolder() + "video/V0_050712_170020.avi").size() > 0; }, 10000));

    // Switched off again during the episode: the running recording lasts as long as it.
    set("CB_motion_rec", "False");
    alarms().motionAlarm(0);
    EXPECT_TRUE(cam(0).isMotionRecording());
    alarms().episodeEnded(0);
    EXPECT_FALSE(cam(0).recording());
    EXPECT_TRUE(vc::testing::waitUntil(
        [&] { return QFile::exists(f.folders().emailCache() + "V0_050712_170020.avi"); }, 10000));
}

// A long episode: every 10 minutes of it the log says that motion goes on, with the
// episode's length so far; a new episode counts from its own start.
TEST_F(AlarmTest, ALongEpisodeSaysEveryTenMinutesThatMotionContinues) {
    set("E_motion_rec_length", "60");
    const QDateTime start(QDate(2005, 7, 12), QTime(18, 0, 0));
    const QString prefix = f.msg("log_motion_continues") + "Door 3" + f.msg("log_motion_continues_for");
    auto continues = [&] { return f.texts().filter(f.msg("log_motion_continues")); };
    setEpisodeClock(start);
    alarms().motionAlarm(3);
    struct Step {
        int seconds;
        QStringList lines;  // all "motion continues" lines so far
    } steps[] = {
        {300, {}},
        {599, {}},
        {600, {prefix + "0:10:00"}},
        {630, {prefix + "0:10:00"}},
        {1500, {prefix + "0:10:00", prefix + "0:25:00"}},
        {1799, {prefix + "0:10:00", prefix + "0:25:00"}},
        {3605, {prefix + "0:10:00", prefix + "0:25:00", prefix + "1:00:05"}},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.seconds);
        setEpisodeClock(start.addSecs(s.seconds));
        alarms().motionAlarm(3);
        EXPECT_EQ(continues(), s.lines);
    }
    EXPECT_EQ(f.texts().filter(f.msg("log_motion_detected")).size(), 1);

    alarms().episodeEnded(3);
    setEpisodeClock(start.addSecs(4000));
    alarms().motionAlarm(3);  // a new episode
    setEpisodeClock(start.addSecs(4000 + 599));
    alarms().motionAlarm(3);
    EXPECT_EQ(continues().size(), 3);
    setEpisodeClock(start.addSecs(4000 + 600));
    alarms().motionAlarm(3);
    EXPECT_EQ(continues().last(), prefix + "0:10:00");
}

// A motion recording that the storage manager continues on a new file (a daily or size
// split) keeps recording as the alarm's; the finished part is handed over at once, the last
// one when the episode ends.
TEST_F(AlarmTest, TheSplitPartsOfAMotionRecordingAreHandedOver) {
    set("CB_motion_rec", "True");
    set("CB_motion_ftp", "True");
    set("E_ftp_size", "50000");
    set("E_motion_rec_length", "60");
    setEpisodeClock(QDateTime(QDate(2005, 7, 12), QTime(23, 59, 50)));
    alarms().motionAlarm(1);
    const QString first = f.logFolder() + "video/V1_050712_235950.avi";
    ASSERT_EQ(cam(1).capture().capFilename(), first);
    ASSERT_TRUE(vc::testing::waitUntil([&] { return QFileInfo(first).size() > 0; }, 10000));

    setEpisodeClock(QDateTime(QDate(2005, 7, 13), QTime(0, 0, 1)));
    static_cast<vc::RecordingHost &>(rec()).startRecording(1, f.logFolder());
    const QString second = f.logFolder() + "video/V1_050713_000001.avi";
    EXPECT_EQ(cam(1).capture().capFilename(), second);
    EXPECT_TRUE(cam(1).isMotionRecording());
    EXPECT_TRUE(vc::testing::waitUntil([&] { return QFile::exists(f.folders().ftpCache() + QFileInfo(first).fileName()); },
                                       10000));
    ASSERT_TRUE(vc::testing::waitUntil([&] { return QFileInfo(second).size() > 0; }, 10000));
    alarms().motionAlarm(1);
    EXPECT_TRUE(cam(1).isMotionRecording());
    alarms().episodeEnded(1);
    EXPECT_TRUE(vc::testing::waitUntil(
        [&] { return QFile::exists(f.folders().ftpCache() + QFileInfo(second).fileName()); }, 10000));
}
