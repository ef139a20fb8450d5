// A sensor's camera: the trip starts its recording, normalizing stops it and hands the
// finished file to the mail and FTP caches once the capture has closed it.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include "camera/camera_slots.h"
#include "recording/recording_control.h"
#include "sensor_fixture.h"

using vc::testing::SensorStation;
using vc::testing::waitUntil;

namespace {

class SensorRecordingTest : public ::testing::Test {
protected:
    void SetUp() override {
        s.f.writeProfile(0, vc::testing::liveProfile(0));
        s.start(true);
        // The capture must already have a frame before any test starts a recording.
        ASSERT_TRUE(waitUntil([&] { return !cam().capture().frameImage().isNull(); }, 10000));
        s.lines(0xFF);
        const std::pair<const char *, const char *> settings[] = {
            {"CB_input_parallel", "True"}, {"CB_sen3", "True"},    {"CB_sen3_1", "True"},
            {"CB_sen3_0", "False"},        {"E_sen3", "Door"},     {"CB_SenCam3", "True"},
            {"CBox_SenCam3", "0"},         {"E_email_size", "50000"}, {"E_ftp_size", "50000"}};
        for (const auto &[key, value] : settings) s.set(QLatin1String(key), QLatin1String(value));
        s.poll();
    }
    vc::CameraSlot &cam() { return s.f.cameras().slot(0); }
    QString startLine() { return s.f.msg("log_rec_start") + "C0 <SENSOR>"; }
    QString stopLine() { return s.f.msg("log_rec_stop") + "C0 <SENSOR>"; }

    SensorStation s{{vc::testing::quickCamera()}};
};

}  // namespace

TEST_F(SensorRecordingTest, TripRecordsAndNormalizingQueuesTheFileForMailAndFtp) {
    s.set("CB_SenMail3", "True");
    s.set("CB_SenFTP3", "True");
    s.lines(0xFF & ~(1 << 3));
    s.poll();
    ASSERT_TRUE(cam().recording());
    EXPECT_EQ(s.count(startLine()), 1);
    const QString video = cam().capture().capFilename();
    // The test waits for the file to have bytes and then one more second, so there is content to
    // copy.
    ASSERT_TRUE(waitUntil([&] { return QFileInfo(video).size() > 0; }, 5000));
    QTest::qWait(1000);

    s.lines(0xFF);
    s.poll();
    EXPECT_FALSE(cam().recording());
    EXPECT_EQ(s.count(stopLine()), 1);
    const QString name = QFileInfo(video).fileName();
    // The copies appear only after normalizing, once the capture has closed the file.
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(s.f.folders().emailCache() + name); }, 10000));
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(s.f.folders().ftpCache() + name); }, 10000));
    // Equal sizes show the copy was taken from the closed file, not from one still being written.
    EXPECT_EQ(QFileInfo(s.f.folders().emailCache() + name).size(), QFileInfo(video).size())
        << "the copy is of the closed, complete file";
}

TEST_F(SensorRecordingTest, NormalizingStopsARecordingWhoeverStartedIt) {
    // The recording is started by hand. The trip below logs no start line because the camera is
    // already recording, yet normalizing still stops it.
    s.f.station->recording().toggleRecording(0);  // by hand
    ASSERT_TRUE(cam().recording());
    s.lines(0x00);
    s.poll();
    EXPECT_EQ(s.count(startLine()), 0) << "a recording camera is not started again";
    s.lines(0xFF);
    s.poll();
    EXPECT_FALSE(cam().recording());
    EXPECT_EQ(s.count(stopLine()), 1);
}

TEST_F(SensorRecordingTest, OversizeRecordingsStayInTheLogFolder) {
    s.set("CB_SenMail3", "True");
    // A size limit of 0 makes any recording oversize. The refusal line names the full video path,
    // is marked '**', and no copy is made.
    s.set("E_email_size", "0");
    s.lines(0x00);
    s.poll();
    ASSERT_TRUE(cam().recording());
    const QString video = cam().capture().capFilename();
    ASSERT_TRUE(waitUntil([&] { return QFileInfo(video).size() > 0; }, 5000));
    s.lines(0xFF);
    s.poll();
    const QString refused = s.f.msg("log_mail_oversize") + video;
    ASSERT_TRUE(waitUntil([&] { return s.count(refused) == 1; }, 10000));
    EXPECT_EQ(s.markerOf(refused), QStringLiteral("**"));
    EXPECT_FALSE(QFile::exists(s.f.folders().emailCache() + QFileInfo(video).fileName()));
}

TEST_F(SensorRecordingTest, WithoutItsBoxTheCameraIsLeftAlone) {
    // With the box unticked, the trip leaves the camera idle.
    s.set("CB_SenCam3", "False");
    s.lines(0x00);
    s.poll();
    EXPECT_FALSE(cam().recording());
    s.set("CB_SenCam3", "True");
    // With CBox_SenCam3 at -1, a full normalize-then-trip cycle also leaves the camera idle.
    s.set("CBox_SenCam3", "-1");
    s.lines(0xFF);
    s.poll();
    s.lines(0x00);
    s.poll();
    EXPECT_FALSE(cam().recording());
}
