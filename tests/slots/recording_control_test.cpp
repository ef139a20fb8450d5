/*
 * Exercises the station's recording control on a fixture of three quick cameras plus a fourth slot
 * whose profile is disabled, with the clock frozen so recording file names can be predicted. Each
 * test starts, stops or toggles recording through rec() and then checks the camera slot's
 * recording flag, the capture's file name, the log texts and the rows in the database. The disk
 * and database checks wait, because files and rows appear some time after the call that causes
 * them. SetUp freezes the clock and writes every profile before the cameras start, and TearDown
 * undoes the frozen clock.
 */
#include <gtest/gtest.h>

#include "support/wait.h"

#include <QFileInfo>
#include <QTest>

#include "platform/clock.h"
#include "recording/recording_control.h"
#include "support/camera_table.h"
#include "support/station_fixture.h"

using vc::testing::cameraRows;
using vc::testing::quickCamera;
using vc::testing::StationFixture;

namespace {

class RecordingControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Every recording started while this holds is named from this instant, which gives the
        // _090507 ending seen in the expected names below.
        vc::Clock::setForTesting([] { return QDateTime(QDate(2006, 1, 2), QTime(9, 5, 7)); });
        // Profile 3 has ACTIVE=False and becomes the disabled slot. Profiles 0 to 2 are active and
        // take video device 0, 1 and 2 through %1, with titles C0 to C2 that appear in the log
        // lines.
        f.writeProfile(3, "TITLE=Off\r\nV_DEV=0\r\nV_PRT=0\r\nA_DEV=0\r\nA_PRT=0\r\nACTIVE=False\r\nM_SEN=12\r\n"
                          "VCODEC=Motion JPEG\r\nACODEC=PCM\r\n");
        for (int n : {0, 1, 2})
            f.writeProfile(n, QStringLiteral("TITLE=C%1\r\nV_DEV=%1\r\nV_PRT=0\r\nA_DEV=0\r\nA_PRT=0\r\nACTIVE=True\r\n"
                                             "M_SEN=12\r\nVCODEC=Motion JPEG\r\nACODEC=PCM\r\n")
                                  .arg(n));
        // All four profiles are written first, so they are in place when the cameras start.
        f.startCameras();
    }
    // Removes the frozen clock so it does not outlive this fixture.
    void TearDown() override { vc::Clock::setForTesting({}); }
    vc::RecordingControl &rec() { return f.station->recording(); }

    // Three cameras for the three active profiles; slot 3 has only the disabled profile.
    StationFixture f{{quickCamera(), quickCamera(), quickCamera()}};
};

}  // namespace

// The first toggle starts a dated file under video/ in the log folder and logs the title C0. The
// second toggle stops recording and points capture at ~V0.avi, but capture stays set up.
TEST_F(RecordingControlTest, RecPressedTwiceRecordsADatedFileAndLogsIt) {
    auto &cam = f.cameras().slot(0);
    rec().toggleRecording(0);
    const QString file = f.logFolder() + "video/V0_060102_090507.avi";
    EXPECT_TRUE(cam.recording());
    EXPECT_EQ(cam.capture().capFilename(), file);
    EXPECT_EQ(f.texts().last(), f.msg("log_rec_start") + "C0");
    // The row follows the file's creation.
    ASSERT_TRUE(vc::testing::waitUntil(
        [&] { return cameraRows(f.folders().database()) == QList<QStringList>{{"0", "M", file}}; }, 5000));
    EXPECT_TRUE(QFileInfo::exists(file));
    // Waits until the dated file and the capture's own count both show data before stopping, so
    // the stop acts on a file that has content.
    ASSERT_TRUE(vc::testing::waitUntil([&] { return QFileInfo(file).size() > 0 && cam.capture().capFileSize() > 20000; }, 15000));

    rec().toggleRecording(0);
    EXPECT_FALSE(cam.recording());
    EXPECT_EQ(cam.capture().capFilename(), f.logFolder() + "~V0.avi");
    EXPECT_TRUE(cam.capture().isCapturing()) << "paused, still set up";
    EXPECT_EQ(f.texts().last(), f.msg("log_rec_stop") + "C0");
    // The dated file keeps its content after capture moves away from it.
    ASSERT_TRUE(vc::testing::waitUntil([&] { return QFileInfo(file).size() > 0; }, 5000));
}

// Slot 3 is disabled, so the toggle records nothing and logs nothing. It still stops the motion
// polls and empties the recording note.
TEST_F(RecordingControlTest, RecOnADisabledCameraStaysQuietAndStopsItsPolling) {
    auto &cam = f.cameras().slot(3);
    cam.startMotionPolls(100);
    cam.setRecordingNote(" <SCHEDULER>");
    // Counts the log lines first, so any line the toggle adds would show up.
    const int before = int(f.lines.size());
    rec().toggleRecording(3);
    EXPECT_FALSE(cam.recording());
    EXPECT_FALSE(cam.motionPollsRunning());
    EXPECT_EQ(f.lines.size(), before);
    EXPECT_TRUE(cam.recordingNote().isEmpty()) << "the suffix is consumed even without a log line";
}

// Camera 1 is started by hand first. Record-all then starts only the idle cameras 0 and 2, and
// tags their lines <START ALL>. Camera 1 keeps its file and gets no such line, and disabled slot 3
// stays off. The second call stops all three, and each stop is tagged <STOP ALL>.
TEST_F(RecordingControlTest, RecordAllStartsIdleCamerasThenStopsAllRecording) {
    rec().toggleRecording(1);
    ASSERT_TRUE(f.cameras().slot(1).recording());
    const QString camera1File = f.cameras().slot(1).capture().capFilename();

    rec().toggleRecordAll();
    for (int n : {0, 1, 2}) EXPECT_TRUE(f.cameras().slot(n).recording()) << n;
    EXPECT_EQ(f.cameras().slot(1).capture().capFilename(), camera1File) << "a recording camera is left alone";
    EXPECT_TRUE(f.texts().contains(f.msg("log_rec_start") + "C0 <START ALL>"));
    EXPECT_TRUE(f.texts().contains(f.msg("log_rec_start") + "C2 <START ALL>"));
    EXPECT_FALSE(f.texts().contains(f.msg("log_rec_start") + "C1 <START ALL>"));
    EXPECT_FALSE(f.cameras().slot(3).recording());

    rec().toggleRecordAll();
    for (int n : {0, 1, 2}) {
        EXPECT_FALSE(f.cameras().slot(n).recording()) << n;
        EXPECT_TRUE(f.texts().contains(f.msg("log_rec_stop") + "C" + QString::number(n) + " <STOP ALL>")) << n;
    }
}

TEST_F(RecordingControlTest, StoppingAMotionRecordingByHandStopsItsTimer) {
    auto &cam = f.cameras().slot(0);
    rec().startRecording(0);
    // Marks the running recording as a motion recording with a 15 s episode timer. The toggle
    // below therefore stops a motion recording.
    cam.setRecording(true, vc::RecordingKind::Motion);
    cam.startEpisode(15000);
    ASSERT_TRUE(cam.isMotionRecording());
    rec().toggleRecording(0);
    EXPECT_FALSE(cam.episodeRunning());
    EXPECT_FALSE(cam.recording());
}

// Both starts fall in the same frozen second, so they produce the same name. The second start must
// reuse the file and add no second database row.
TEST_F(RecordingControlTest, TwoStartsInOneSecondUseOneNameAndOneRow) {
    ASSERT_TRUE(rec().startRecording(2));
    const QString first = f.cameras().slot(2).capture().capFilename();
    ASSERT_TRUE(vc::testing::waitUntil([&] { return cameraRows(f.folders().database()).size() == 1; }, 5000));
    ASSERT_TRUE(rec().startRecording(2));
    EXPECT_EQ(f.cameras().slot(2).capture().capFilename(), first);
    // Gives a late second row time to appear before the rows are compared.
    QTest::qWait(300);
    EXPECT_EQ(cameraRows(f.folders().database()), (QList<QStringList>{{"2", "M", first}})) << "one file, one row";
}

TEST_F(RecordingControlTest, ACaptureEndTurnsTheToggleGrey) {
    rec().toggleRecording(0);
    // A write error ending capture for camera 0 clears its recording flag without any toggle.
    rec().handleCaptureEnd(0, vc::CaptureEndReason::WriteError, QString());
    EXPECT_FALSE(f.cameras().slot(0).recording());
}

// Calling startRecording on a camera that is already recording, once the clock has moved on, moves
// capture to a new dated file. fileCompleted must fire for the first file, that file must stop
// growing, and recording must stay on.
TEST_F(RecordingControlTest, RestartingARunningRecordingMovesOnToANewFile) {
    auto &cam = f.cameras().slot(0);
    QStringList completed;
    // Collects every file the capture reports as finished.
    QObject::connect(&cam.capture(), &vc::CaptureControl::fileCompleted, [&](const QString &file) { completed << file; });
    rec().toggleRecording(0);
    const QString first = cam.capture().capFilename();
    ASSERT_TRUE(vc::testing::waitUntil([&] { return QFileInfo(first).size() > 0; }, 10000));

    // Two seconds later gives the ending _090509, so the name differs from the first file's.
    vc::Clock::setForTesting([] { return QDateTime(QDate(2006, 1, 2), QTime(9, 5, 9)); });
    rec().startRecording(0);  // as the storage manager does at a split
    const QString second = f.logFolder() + "video/V0_060102_090509.avi";
    EXPECT_EQ(cam.capture().capFilename(), second);
    ASSERT_TRUE(vc::testing::waitUntil([&] { return completed.contains(first); }, 5000));
    ASSERT_TRUE(vc::testing::waitUntil([&] { return QFileInfo(second).size() > 0; }, 10000));
    // The first file's size is taken once the second file has data. It must be the same 300 ms
    // later.
    const qint64 firstSize = QFileInfo(first).size();
    QTest::qWait(300);
    EXPECT_EQ(QFileInfo(first).size(), firstSize) << "nothing more goes into the earlier file";
    EXPECT_TRUE(cam.recording());
}
