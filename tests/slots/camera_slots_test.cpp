/*
 * Checks how camera slots come up from their profiles: a first run writes default profiles, a
 * source that has gone fails its slot, profile keys set slot state, the camera pass waits for the
 * device scan, and mask rectangles scale. Each test builds a StationFixture over fake sources,
 * starts the cameras, and then reads profile files, logged lines and slot states.
 */
#include <gtest/gtest.h>

#include "support/wait.h"

#include <QFile>
#include <QTest>

#include "support/station_fixture.h"

using vc::LightState;
using vc::testing::quickCamera;
using vc::testing::StationFixture;

TEST(CameraSlots, FirstRunCreatesDefaultProfilesAndStartsTheCameras) {
    StationFixture f({quickCamera(), quickCamera()});
    f.startCameras();
    QFile cam0(f.dir.filePath("Profile/cam0.prf"));
    ASSERT_TRUE(cam0.open(QIODevice::ReadOnly));
    // The default profile is compared byte for byte, with CRLF line ends and keys in the order
    // written, so any change to the default keys or their order breaks this.
    EXPECT_EQ(cam0.readAll(), QByteArray("TITLE=Camera 0\r\nV_DEV=0\r\nA_DEV=0\r\nV_PRT=0\r\nA_PRT=0\r\n"
                                         "AUDIO=True\r\nACTIVE=True\r\nRECORD=False\r\nARMED=False\r\n"
                                         "FTP=False\r\nTIME_STAMP=False\r\nM_SEN=12\r\n"
                                         "VCODEC=XviD MPEG-4 Codec\r\nACODEC=PCM\r\n"));
    EXPECT_TRUE(QFile::exists(f.dir.filePath("Profile/cam1.prf")));
    EXPECT_FALSE(QFile::exists(f.dir.filePath("Profile/cam2.prf")));

    const QStringList expected{
        f.msg("log_1st_time"),
        f.msg("log_cam_new") + "Test camera 0  ->  " + f.msg("log_cam_assign") + "0",
        f.msg("log_create_profile") + "0.",
        f.msg("log_cam_new") + "Test camera 1  ->  " + f.msg("log_cam_assign") + "1",
        f.msg("log_create_profile") + "1.",
        f.msg("log_cam_ini") + "0",
        f.msg("log_cam_ini") + "1",
        f.msg("log_sys_ready"),
    };
    const QStringList texts = f.texts();
    // The sequence is found by its first line, so lines logged before the first-run notice are
    // allowed; the next check then forbids any line after the sequence.
    const int first = int(texts.indexOf(expected.first()));
    ASSERT_GE(first, 0);
    EXPECT_EQ(texts.mid(first, expected.size()), expected);
    EXPECT_EQ(texts.size(), first + expected.size()) << "nothing logged for slots 2 to 15";

    for (int n : {0, 1}) {
        auto &s = f.cameras().slot(n);
        EXPECT_EQ(s.light(), LightState::Live);
        // A ready slot is already capturing to its holding file ~V<n>.avi in the log folder, yet
        // recording() stays false until a recording starts.
        EXPECT_TRUE(s.capture().isCapturing()) << "ready: paused on its holding file";
        EXPECT_EQ(s.capture().capFilename(), f.logFolder() + QStringLiteral("~V%1.avi").arg(n));
        EXPECT_FALSE(s.recording());
        EXPECT_FALSE(s.capture().choices.captureAudio);
    }
    EXPECT_EQ(f.cameras().slot(2).light(), LightState::Idle);
    // A slot without a profile has no title: it goes by the language's slot name.
    EXPECT_TRUE(f.cameras().slot(15).title().isEmpty());
    // A slot with no title is named by the language text, so slot 15 reads "Camera 15", while a
    // titled slot uses its own title.
    EXPECT_EQ(vc::cameraName(f.cameras().slot(15), f.station->texts()), QStringLiteral("Camera 15"));
    EXPECT_EQ(vc::cameraName(f.cameras().slot(0), f.station->texts()), f.cameras().slot(0).title());
}

TEST(CameraSlots, ARemovedSourceLeavesItsSlotDarkWithAnError) {
    StationFixture f({quickCamera(), quickCamera()});
    f.startCameras();
    // The first station is destroyed before the second fixture starts, so only one station runs at
    // a time.
    f.station.reset();  // the next run has one source less

    StationFixture again({quickCamera()});
    // Both profiles are copied, but the new run has only source 0, so slot 1's profile names a
    // device that no longer exists.
    for (int n : {0, 1})
        ASSERT_TRUE(QFile::copy(f.dir.filePath(QStringLiteral("Profile/cam%1.prf").arg(n)),
                                again.dir.filePath(QStringLiteral("Profile/cam%1.prf").arg(n))));
    again.startCameras();

    const QString failure = again.msg("log_cam_ini_fail") + "1 <" + again.msg("msg_prof_ld_err") + ">";
    bool found = false;
    for (const auto &l : again.lines)
        if (l.text == failure) found = (l.marker == "*");
    EXPECT_TRUE(found) << "log_cam_ini_fail at grade 1";
    EXPECT_EQ(again.cameras().slot(1).light(), LightState::Idle);
    EXPECT_FALSE(again.cameras().slot(1).capture().isConnected());
    EXPECT_EQ(again.cameras().slot(0).light(), LightState::Live);
}

TEST(CameraSlots, ProfileKeysSetTheSlotStates) {
    StationFixture f({quickCamera(), quickCamera(), quickCamera(), quickCamera()});
    // Every profile shares these keys, and each one adds its own. Slot 3 has a non-numeric width,
    // and slot 4 has a non-numeric V_DEV, which makes its profile fail to load.
    const QString base = "V_PRT=0\r\nA_DEV=0\r\nA_PRT=0\r\nACTIVE=True\r\nM_SEN=20\r\nVCODEC=Motion JPEG\r\nACODEC=PCM\r\n";
    f.writeProfile(0, "TITLE=Door\r\nV_DEV=0\r\nARMED=True\r\n" + base);
    f.writeProfile(1, "TITLE=Yard\r\nV_DEV=1\r\nFTP=True\r\nFTP_APPEND=True\r\n" + base);
    f.writeProfile(2, "TITLE=Till\r\nV_DEV=2\r\nRECORD=True\r\n" + base);
    f.writeProfile(3, "TITLE=Odd\r\nV_DEV=3\r\nVideo_Width=abc\r\nVideo_Height=480\r\n" + base);
    f.writeProfile(4, "TITLE=Broken\r\nV_DEV=x\r\n" + base);
    f.startCameras();
    auto &cams = f.cameras();

    EXPECT_TRUE(cams.slot(0).armed());
    EXPECT_TRUE(cams.slot(0).motionPollsRunning());
    EXPECT_EQ(cams.slot(0).motionPollInterval(), 10000) << "the first poll comes ten seconds later";
    EXPECT_EQ(cams.slot(0).motionThreshold(), 20);
    EXPECT_EQ(cams.slot(0).title(), QStringLiteral("Door"));

    EXPECT_TRUE(cams.slot(1).uploadOn());
    EXPECT_TRUE(cams.slot(1).uploadAppends());
    EXPECT_FALSE(cams.slot(0).uploadOn());

    EXPECT_TRUE(cams.slot(2).recording());
    EXPECT_TRUE(cams.slot(2).capture().isCapturing());
    // Started on its holding file, it is moved onto a dated recording by the storage pass
    // that follows the camera start.
    ASSERT_TRUE(vc::testing::waitUntil(
        [&] {
            return cams.slot(2).capture().capFilename().startsWith(f.logFolder() + "video/V2_") &&
                   cams.slot(2).capture().capFileSize() > 0;
        },
        10000));
    EXPECT_TRUE(cams.slot(2).isManualRecording());

    // A width of "abc" cannot be read, so the format falls back to 320x240 even though the height
    // of 480 is valid.
    EXPECT_EQ(cams.slot(3).capture().videoFormat(), QSize(320, 240)) << "unusable width falls back";
    EXPECT_EQ(cams.slot(3).light(), LightState::Live);

    EXPECT_EQ(cams.slot(4).light(), LightState::Idle);
    EXPECT_TRUE(f.texts().contains(f.msg("log_cam_ini_fail") + "4 <" + f.msg("msg_prof_ld_err") + ">"));
}

TEST(CameraSlots, TheCameraPassWaitsForTheStartUpDeviceScan) {
    StationFixture f({quickCamera()});
    f.station->startUp();
    // startUp only begins the device scan, so the list is not loaded yet when startCamerasNow is
    // called.
    ASSERT_FALSE(f.cameras().devices().isLoaded()) << "the scan's list comes through the event loop";
    f.station->startCamerasNow();
    ASSERT_TRUE(vc::testing::waitUntil([&] { return f.texts().contains(f.msg("log_sys_ready")); }, 10000));
    EXPECT_EQ(f.cameras().slot(0).light(), LightState::Live);
    EXPECT_EQ(f.cameras().videoDeviceCombo(), QStringList{"Test camera 0"});
    const QStringList texts = f.texts();
    // indexOf returns -1 when a line is missing, so the next check is needed to prove the init
    // line was logged at all.
    EXPECT_LT(texts.indexOf(f.msg("log_cam_ini") + "0"), texts.indexOf(f.msg("log_sys_ready")));
    EXPECT_GE(texts.indexOf(f.msg("log_cam_ini") + "0"), 0);
}

TEST(CameraSlots, MaskRectanglesScaleFromThePreview) {
    // Scaling is from a 320x240 preview: 640/320 = 2 doubles every value, and 160*2 = 320.
    EXPECT_EQ(vc::scaledMask(QRect(160, 120, 80, 60), QSize(640, 480)), QRect(320, 240, 160, 120));
    // Here the factors are 1.1 and 1.2, so 3*1.2 = 3.6 truncates to 3.
    EXPECT_EQ(vc::scaledMask(QRect(1, 1, 3, 3), QSize(352, 288)), QRect(1, 1, 3, 3));  // 352/320, 288/240 dropped
    // Halving gives 319*0.5 = 159.5, which becomes 159, and 1*0.5 becomes 0, so a one-pixel mask
    // vanishes.
    EXPECT_EQ(vc::scaledMask(QRect(319, 239, 1, 1), QSize(160, 120)), QRect(159, 119, 0, 0));
}
