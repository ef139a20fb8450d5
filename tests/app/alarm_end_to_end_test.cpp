// A motion alarm from the picture to every action, with real timers, a synthetic camera
// whose motion a test switches on and off, and a GSM modem simulator on a pseudo-terminal.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include "alarm/arming_control.h"
#include "support/modem_simulator.h"
#include "support/station_fixture.h"
#include "support/wait.h"

using vc::testing::StationFixture;
using vc::testing::waitUntil;

namespace {

// Counts still-image rows (Type 'P') in the event database, opened read-only. If the open or the
// prepare fails, st stays null and the count stays 0.
int stillRows(const QString &db) {
    sqlite3 *h = nullptr;
    int count = 0;
    sqlite3_open_v2(db.toUtf8(), &h, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(h, "SELECT count(*) FROM Camera WHERE Type = 'P'", -1, &st, nullptr);
    if (st && sqlite3_step(st) == SQLITE_ROW) count = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    sqlite3_close(h);
    return count;
}

}  // namespace

TEST(AlarmEndToEnd, TriggerFileToEveryActionAndBack) {
    QTemporaryDir ptyDir;
    // The modem simulator answers on one pseudo-terminal end. The station is pointed at the other
    // end through VIGILCORE_SERIAL_PORTS.
    vc::test::PtyPair pty(ptyDir, QStringLiteral("gsm"));
    ASSERT_TRUE(pty.ready()) << "socat is needed";
    vc::test::ModemSimulator modem(pty.modemEnd(), vc::test::ModemSimulator::Mode::EchoOn);
    qputenv("VIGILCORE_SERIAL_PORTS", pty.stationEnd().toUtf8());

    QTemporaryDir scratch;
    const QString trigger = scratch.filePath("someone-there");
    const QString programOut = scratch.filePath("program-ran");
    const QString script = scratch.filePath("alarm.sh");
    QFile s(script);
    ASSERT_TRUE(s.open(QIODevice::WriteOnly));
    // The script writes its arguments on one line into programOut, so the test can read back
    // exactly what the station passed.
    s.write(QStringLiteral("#!/bin/sh\necho \"$@\" > '%1'\n").arg(programOut).toUtf8());
    s.close();
    s.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // Creating the trigger file below starts motion in the synthetic camera, and removing it stops
    // motion.
    StationFixture f({QStringLiteral("size=640x480&fps=25&jpeg=1&motion=") + trigger});
    f.writeProfile(0, "TITLE=Door\r\nV_DEV=0\r\nV_PRT=0\r\nA_DEV=0\r\nA_PRT=0\r\nACTIVE=True\r\nARMED=True\r\n"
                      "M_SEN=12\r\nVCODEC=Motion JPEG\r\nACODEC=PCM\r\nPRE_SECONDS=1\r\n");
    vc::SystemSettings settings;
    // Every motion action is switched on: capture, a 2-second recording, mail and FTP copies up to
    // 50000 bytes, SMS through the modem port, and the script launched with camera id and frame
    // file.
    settings.list().setText(QStringLiteral(
        "CB_motion_capture=True\r\nCB_motion_rec=True\r\nE_motion_rec_length=2\r\nCB_motion_mail=True\r\n"
        "CB_motion_ftp=True\r\nE_email_size=50000\r\nE_ftp_size=50000\r\nCB_motion_sms=True\r\n"
        "E_mobile_no=+15550100\r\nE_motion_comport=%1\r\nCB_motion_launch=True\r\nE_motion_launch='%2'\r\n"
        "CB_motion_launch_id=True\r\nCB_motion_launch_file=True\r\n")
                                .arg(pty.stationEnd(), script));
    ASSERT_TRUE(settings.saveFile(f.dir.filePath("Profile/system.dat")));
    f.startCameras();
    vc::CameraSlot &cam = f.cameras().slot(0);
    ASSERT_TRUE(cam.armed());
    ASSERT_TRUE(waitUntil([&] { return !cam.capture().frameImage().isNull(); }, 10000));
    // Polls every 100 ms. The quiet wait that follows lets the detector settle on the still scene,
    // so the alarm line must still be absent.
    cam.startMotionPolls(100);  // past the ten-second arm delay of a freshly applied profile
    QTest::qWait(1500);    // a still scene: the reference is learnt, no alarm
    const QString alarmLine = f.msg("log_motion_detected") + "Door";
    ASSERT_FALSE(f.texts().contains(alarmLine));

    QElapsedTimer sinceTrigger;
    QFile(trigger).open(QIODevice::WriteOnly);
    sinceTrigger.start();
    ASSERT_TRUE(waitUntil([&] { return f.texts().contains(alarmLine); }, 5000));
    EXPECT_LT(sinceTrigger.elapsed(), 1000) << "the alarm line within a second";
    EXPECT_TRUE(cam.isMotionRecording());
    ASSERT_TRUE(f.station->log().waitUntilWritten());
    // The row appears only after the log writer has flushed, which is why the wait above comes
    // first.
    EXPECT_EQ(stillRows(f.folders().database()), 1);
    const QString video = cam.capture().capFilename();
    // The recording's base name is the event name, shared by the frame jpg, the program argument
    // and the cache copies.
    const QString event = QFileInfo(video).completeBaseName();
    EXPECT_TRUE(waitUntil([&] { return QFileInfo(f.logFolder() + "frame/" + event + ".jpg").size() > 0; }));
    ASSERT_TRUE(waitUntil([&] { return QFileInfo(programOut).size() > 0; }, 3000));
    QFile ran(programOut);
    ASSERT_TRUE(ran.open(QIODevice::ReadOnly));
    // Camera number 0 and then the frame file name, as written by the script's echo.
    EXPECT_EQ(ran.readAll().trimmed(), ("0 " + event + ".jpg").toUtf8());
    ASSERT_TRUE(waitUntil([&] { return modem.messagesAccepted() == 1; }, 8000));
    // The simulator records the number with the quotes it received.
    EXPECT_EQ(modem.lastNumber(), QStringLiteral("\"+15550100\""));
    EXPECT_EQ(modem.lastMessage(), f.msg("msg_sms_cam") + "Cam 0(Door)");

    // Motion goes: the recording ends two seconds after the last firing poll and both
    // queues receive the finished file.
    QFile::remove(trigger);
    ASSERT_TRUE(waitUntil([&] { return !cam.recording(); }, 10000));
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(f.folders().emailCache() + event + ".avi"); }, 5000));
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(f.folders().ftpCache() + event + ".avi"); }, 5000));
    // Equal sizes show that the mail queue received the finished recording, not a partial one.
    EXPECT_EQ(QFileInfo(f.folders().emailCache() + event + ".avi").size(), QFileInfo(video).size());
    EXPECT_TRUE(waitUntil([&] { return QFile::exists(f.folders().emailCache() + event + ".jpg"); }));
    // Motion lasting many polls still yields one alarm line.
    EXPECT_EQ(f.texts().filter(alarmLine).size(), 1) << "one episode, one event";
    // Cleared so that later tests in this process do not open this pseudo-terminal.
    qunsetenv("VIGILCORE_SERIAL_PORTS");
}
