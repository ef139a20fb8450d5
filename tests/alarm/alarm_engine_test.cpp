#include <gtest/gtest.h>

#include "support/wait.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <map>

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
            ASSERT_TRUE(vc::testing::waitUntil([&] { return !cam(n).V.frameImage().isNull(); }, 10000));
        arming().motionLevel = [this](int n) { return levels[n]; };
        arming().MotionAlarm = [this](int n) { fired.push_back(n); };
    }
    void TearDown() override { vc::Clock::setForTesting({}); }
    vc::ArmingControl &arming() { return f.station->arming(); }
    vc::MotionAlarmActions &alarms() { return f.station->alarms(); }
    vc::RecordingControl &rec() { return f.station->recording(); }
    vc::CameraSlot &cam(int n) { return f.cameras().slot(n); }
    void set(const char *key, const QString &value) { f.settings().setValue(key, value); }

    StationFixture f{{quickCamera(), quickCamera(), quickCamera(), quickCamera()}};
    std::map<int, int> levels;
    std::vector<int> fired;
};

}  // namespace

TEST_F(AlarmTest, ArmingAndDisarmingLogOnlyForConnectedCameras) {
    arming().P_arm0Click(3);
    EXPECT_TRUE(cam(3).armed());
    EXPECT_EQ(f.texts().last(), f.msg("log_arm_1") + "Door 3" + f.msg("log_arm_2"));
    EXPECT_EQ(cam(3).T_arm.interval(), 5000) << "the first poll waits for the arm delay";
    arming().P_arm0Click(3);
    EXPECT_FALSE(cam(3).armed());
    EXPECT_EQ(f.texts().last(), f.msg("log_arm_1") + "Door 3" + f.msg("log_arm_3"));

    const int before = int(f.lines.size());
    arming().P_arm0Click(9);  // no device behind slot 9
    EXPECT_FALSE(cam(9).armed());
    EXPECT_EQ(cam(9).light(), LightState::Idle);
    EXPECT_EQ(f.lines.size(), before);
}

TEST_F(AlarmTest, TwiceTheLevelMustExceedTheThreshold) {
    arming().P_arm0Click(0);
    levels[0] = 6;
    arming().T_arm0Timer(0);
    EXPECT_EQ(cam(0).light(), LightState::Live);
    EXPECT_EQ(cam(0).T_arm.interval(), 100);
    EXPECT_TRUE(fired.empty());
    levels[0] = 7;
    arming().T_arm0Timer(0);
    EXPECT_EQ(cam(0).light(), LightState::Motion);
    EXPECT_EQ(fired, std::vector<int>{0});
}

TEST_F(AlarmTest, GroupsFireOnlyWhenNoMemberIsQuiet) {
    set("RBm_group", "True");
    set("CB_Gcam0", "0");
    set("CB_Gcam1", "0");
    set("CB_Gcam2", "8");
    set("CB_Gcam3", "1");
    for (int n = 0; n < 3; ++n) arming().P_arm0Click(n);
    levels = {{0, 20}, {1, 0}, {2, 20}, {3, 0}};
    arming().T_arm0Timer(1);  // slot 1 quiet: lime
    arming().T_arm0Timer(0);
    EXPECT_TRUE(fired.empty()) << "a quiet member blocks";
    arming().T_arm0Timer(2);
    EXPECT_EQ(fired, std::vector<int>{2}) << "an ungrouped camera fires at once";
    levels[1] = 20;
    arming().T_arm0Timer(1);  // slot 1 sees motion too; slot 0 is red already
    EXPECT_EQ(fired, (std::vector<int>{2, 1}));
    arming().T_arm0Timer(0);
    EXPECT_EQ(fired, (std::vector<int>{2, 1, 0}));

    // A member that is connected but disarmed shows lime for good: its group never fires.
    fired.clear();
    arming().P_arm0Click(1);
    EXPECT_EQ(cam(1).light(), LightState::Live);
    for (int i = 0; i < 3; ++i) arming().T_arm0Timer(0);
    EXPECT_TRUE(fired.empty()) << "a disarmed member blocks forever";
}

TEST_F(AlarmTest, ManualRecordingsAndTheSystemSwitchPausePolls) {
    arming().P_arm0Click(0);
    levels[0] = 50;
    f.station->recording().P_rec0Click(0);  // recording by hand
    arming().T_arm0Timer(0);
    EXPECT_EQ(cam(0).light(), LightState::Live);
    EXPECT_TRUE(fired.empty());
    f.station->recording().P_rec0Click(0);

    arming().setSystemArmed(false);
    arming().T_arm0Timer(0);
    EXPECT_EQ(cam(0).light(), LightState::Live);
    EXPECT_TRUE(fired.empty());
    arming().setSystemArmed(true);
    arming().T_arm0Timer(0);
    EXPECT_EQ(fired, std::vector<int>{0});
}

TEST_F(AlarmTest, ArmAllFollowsSlotZero) {
    arming().P_arm0Click(2);
    arming().SB_armClick();
    for (int n = 0; n < 4; ++n) EXPECT_TRUE(cam(n).armed()) << n;
    arming().SB_armClick();
    for (int n = 0; n < 4; ++n) EXPECT_FALSE(cam(n).armed()) << n;
}

TEST_F(AlarmTest, AnEpisodeIsOneEventAndEndsAfterTheRecordLength) {
    set("CB_motion_capture", "True");
    set("CB_motion_rec", "True");
    set("E_motion_rec_length", "15");
    set("CB_motion_mail", "True");
    set("E_email_size", "5000");
    alarms().MotionAlarm(3);
    EXPECT_TRUE(cam(3).isMotionRecording());
    EXPECT_EQ(cam(3).T_R.interval(), 15000);
    QTest::qWait(300);
    alarms().MotionAlarm(3);  // fires again within the episode: only the countdown restarts
    EXPECT_GT(cam(3).T_R.remainingTime(), 14900) << "the countdown starts again in full";
    EXPECT_EQ(alarms().motionCounters()[3], 1);
    EXPECT_EQ(f.texts().filter(f.msg("log_motion_detected")).size(), 1);
    const QString frame = f.logFolder() + "frame/V3_050712_143015.jpg";
    ASSERT_TRUE(vc::testing::waitUntil([&] { return QFileInfo(frame).size() > 0; }, 5000));
    EXPECT_EQ(cam(3).V.CapFilename(), f.logFolder() + "video/V3_050712_143015.avi");

    const QString video = f.logFolder() + "video/V3_050712_143015.avi";
    ASSERT_TRUE(vc::testing::waitUntil([&] { return QFileInfo(video).size() > 10000; }, 10000));
    alarms().T_R0Timer(3);
    EXPECT_FALSE(cam(3).recording());
    EXPECT_EQ(cam(3).V.CapFilename(), f.logFolder() + "~V3.avi");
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
    arming().MotionAlarm = [this](int n) { alarms().MotionAlarm(n); };
    arming().P_arm0Click(2);
    const QString line = f.msg("log_motion_detected") + "Door 2";
    auto stills = [&] { return QDir(f.logFolder() + "frame").entryList(QDir::Files).size(); };

    levels[2] = 100;
    for (int poll = 0; poll < 25; ++poll) {  // 2.5 s of motion, longer than the record length
        arming().T_arm0Timer(2);
        QTest::qWait(100);
    }
    EXPECT_EQ(f.texts().filter(line).size(), 1);
    EXPECT_EQ(alarms().motionCounters()[2], 1);
    EXPECT_EQ(stills(), 1);
    ASSERT_TRUE(vc::testing::waitUntil([&] { return !f.texts().filter(f.msg("log_sms_fail")).isEmpty(); }));
    QTest::qWait(300);
    EXPECT_EQ(f.texts().filter(f.msg("log_sms_fail")).size(), 1) << "one SMS attempt for the episode";
    EXPECT_TRUE(cam(2).T_R.isActive());

    levels[2] = 0;
    arming().T_arm0Timer(2);
    rec().P_rec0Click(2);  // the operator records meanwhile
    ASSERT_TRUE(vc::testing::waitUntil([&] { return !cam(2).T_R.isActive(); }, 3000));
    EXPECT_TRUE(cam(2).recording()) << "the episode's end leaves the operator's recording alone";
    rec().P_rec0Click(2);

    levels[2] = 100;
    vc::Clock::setForTesting([] { return QDateTime(QDate(2005, 7, 12), QTime(14, 30, 20)); });
    arming().T_arm0Timer(2);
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
    alarms().handOverRecording(fits);
    alarms().handOverRecording(tooBig);
    ASSERT_TRUE(vc::testing::waitUntil([&] { return QFile::exists(f.folders().emailCache() + "V0_050712_143015.avi"); }));
    EXPECT_TRUE(vc::testing::waitUntil([&] { return f.texts().contains(f.msg("log_mail_oversize") + tooBig); }));
    EXPECT_TRUE(vc::testing::waitUntil([&] { return f.texts().contains(f.msg("log_ftp_oversize") + fits); }))
        << "the FTP limit is smaller";
    EXPECT_FALSE(QFile::exists(f.folders().emailCache() + "V1_050712_143015.avi"));

    alarms().handOverRecording(fits);  // the same name waits already: never overwritten
    EXPECT_TRUE(vc::testing::waitUntil([&] { return f.texts().contains("Cache Error (email)!"); }));
}

TEST_F(AlarmTest, ExternalProgramGetsCameraAndFrameAsArguments) {
    const QString out = f.dir.filePath("argv.txt");
    const QString script = f.dir.filePath("on alarm.sh");
    QFile s(script);
    ASSERT_TRUE(s.open(QIODevice::WriteOnly));
    s.write("#!/bin/sh\nprintf '%s|' \"$@\" > \"$OUT\"\n");
    s.close();
    s.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("OUT", out.toUtf8());
    set("CB_motion_launch", "True");
    set("E_motion_launch", "'" + script + "' --cam");
    set("CB_motion_launch_id", "True");
    set("CB_motion_launch_file", "True");
    alarms().MotionAlarm(3);
    ASSERT_TRUE(vc::testing::waitUntil([&] { return QFileInfo(out).size() > 0; }, 5000));
    QFile result(out);
    ASSERT_TRUE(result.open(QIODevice::ReadOnly));
    EXPECT_EQ(result.readAll(), QByteArray("--cam|3|V3_050712_143015.jpg|"));
}

TEST_F(AlarmTest, FrameCopiesNeedASavedFrame) {
    set("CB_motion_capture", "False");
    set("CB_motion_mail", "True");
    const int before = int(f.lines.size());
    alarms().MotionAlarm(2);
    EXPECT_EQ(f.lines.size(), before + 1) << "only the alarm line, the skipped copy is silent";
    EXPECT_TRUE(QDir(f.folders().emailCache()).isEmpty());
}

// The program is told the still's name: it starts once the still is on disk, and a still
// that cannot be written (a camera with no picture) is logged.
TEST_F(AlarmTest, TheProgramToldTheStillStartsOnceTheStillIsWritten) {
    const QString out = f.dir.filePath("seen.txt");
    const QString script = f.dir.filePath("look.sh");
    QFile s(script);
    ASSERT_TRUE(s.open(QIODevice::WriteOnly));
    s.write("#!/bin/sh\nif [ -s \"$FRAMES/$2\" ]; then echo written; else echo missing; fi > \"$OUT\"\n");
    s.close();
    s.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("OUT", out.toUtf8());
    qputenv("FRAMES", (f.logFolder() + "frame").toUtf8());
    set("CB_motion_capture", "True");
    set("CB_motion_launch", "True");
    set("E_motion_launch", "'" + script + "'");
    set("CB_motion_launch_id", "True");
    set("CB_motion_launch_file", "True");

    alarms().MotionAlarm(1);
    EXPECT_EQ(f.texts().last(), f.msg("log_motion_detected") + "Door 1") << "the alarm line comes first";
    ASSERT_TRUE(vc::testing::waitUntil([&] { return QFileInfo(out).size() > 0; }, 5000));
    QFile result(out);
    ASSERT_TRUE(result.open(QIODevice::ReadOnly));
    EXPECT_EQ(result.readAll(), QByteArray("written\n"));
    EXPECT_FALSE(f.texts().contains(f.msg("log_still_fail") + f.logFolder() + "frame/V1_050712_143015.jpg"));

    alarms().MotionAlarm(9);  // no camera behind slot 9: no picture to save
    const QString missing = f.logFolder() + "frame/V9_050712_143015.jpg";
    EXPECT_TRUE(vc::testing::waitUntil([&] { return f.texts().contains(f.msg("log_still_fail") + missing); }));
    EXPECT_FALSE(QFile::exists(missing));
}
