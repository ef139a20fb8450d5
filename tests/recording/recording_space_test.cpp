// What the recording control does for the storage manager when a disk runs out of room:
// the files its captures hold open, recordings held and started again, and which captures
// that ended by themselves wait for room.
#include <gtest/gtest.h>

#include <QFileInfo>

#include "recording/recording_control.h"
#include "recording/storage_manager.h"
#include "support/station_fixture.h"
#include "support/wait.h"

namespace vc::test {
namespace {

using vc::testing::quickCamera;
using vc::testing::StationFixture;

class RecordingSpaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (int n : {0, 1}) f.writeProfile(n, vc::testing::liveProfile(n));
        f.startCameras();
        // The storage manager would start held recordings by itself: here the test does.
        f.station->storage().storageTimer.stop();
        ASSERT_TRUE(vc::testing::waitUntil([&] { return !f.station->storage().tickRunning(); }));
    }
    RecordingControl &rec() { return f.station->recording(); }
    CameraSlot &cam(int n) { return f.cameras().slot(n); }

    StationFixture f{{quickCamera(), quickCamera()}};
};

TEST_F(RecordingSpaceTest, OpenFilesAreTheFilesCreatedAndNotClosedYet) {
    rec().toggleRecording(0);
    const QString file = cam(0).capture().capFilename();
    ASSERT_TRUE(vc::testing::waitUntil([&] { return rec().openFiles().contains(file); }, 10000));
    EXPECT_TRUE(QFileInfo::exists(file));

    rec().toggleRecording(0);  // stopped: the capture closes the file on its worker
    ASSERT_TRUE(vc::testing::waitUntil([&] { return !rec().openFiles().contains(file); }, 10000));
}

TEST_F(RecordingSpaceTest, AHeldRecordingStartsAgainAsItsKindOnANewFile) {
    rec().toggleRecording(0);
    const QString first = cam(0).capture().capFilename();
    ASSERT_TRUE(vc::testing::waitUntil([&] { return rec().openFiles().contains(first); }, 10000));

    EXPECT_TRUE(rec().holdForSpace(0));
    EXPECT_FALSE(rec().holdForSpace(1)) << "camera 1 was not recording";
    EXPECT_FALSE(cam(0).recording());
    EXPECT_TRUE(rec().waitingForSpace());
    ASSERT_TRUE(vc::testing::waitUntil([&] { return !rec().openFiles().contains(first); }, 10000))
        << "the held file is closed complete";

    QTest::qWait(1100);  // the next file has a name of its own
    EXPECT_EQ(rec().resumeAfterSpace(), QVector<int>{0});
    EXPECT_TRUE(cam(0).recording());
    EXPECT_FALSE(cam(0).isMotionRecording());
    EXPECT_NE(cam(0).capture().capFilename(), first);
    EXPECT_FALSE(rec().waitingForSpace());
    EXPECT_TRUE(rec().resumeAfterSpace().isEmpty()) << "started once";
}

// Which ends wait for room: a full disk always; a write error only once the storage manager
// found the volume full or gone; the operator's own stop cancels any wait.
TEST_F(RecordingSpaceTest, WhatWaitsForRoom) {
    struct Case {
        const char *name;
        CaptureEndReason reason;
        bool holdAfterEnd;      // the storage manager then found no room
        bool operatorStops;     // the operator stops the camera meanwhile
        bool resumes;
    };
    const Case cases[] = {
        {"disk full", CaptureEndReason::DiskFull, false, false, true},
        {"write error on a volume with room", CaptureEndReason::WriteError, false, false, false},
        {"write error on a full or gone volume", CaptureEndReason::WriteError, true, false, true},
        {"source lost", CaptureEndReason::SourceLost, true, false, false},
        {"disk full, then the operator's stop", CaptureEndReason::DiskFull, false, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        rec().toggleRecording(0);
        ASSERT_TRUE(cam(0).recording());
        rec().handleCaptureEnd(0, c.reason, QString());
        EXPECT_FALSE(cam(0).recording());
        if (c.holdAfterEnd) EXPECT_FALSE(rec().holdForSpace(0));
        if (c.operatorStops) rec().stopRecording(0);
        EXPECT_EQ(rec().waitingForSpace(), c.resumes);
        EXPECT_EQ(rec().resumeAfterSpace(), c.resumes ? QVector<int>{0} : QVector<int>{});
        EXPECT_EQ(cam(0).recording(), c.resumes);
        if (cam(0).recording()) rec().toggleRecording(0);
        ASSERT_FALSE(cam(0).recording());
    }
}

}  // namespace
}  // namespace vc::test
