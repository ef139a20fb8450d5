// Faults a camera meets while it records: its source goes away and comes back, its file
// cannot be created, its disk fills up. Each is told once, and recording goes on by itself
// or at the next start.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include "alarm/motion_alarm.h"
#include "recording/recording_control.h"
#include "recording/storage_manager.h"
#include "support/camera_table.h"
#include "support/mjpeg_server.h"
#include "support/station_fixture.h"

namespace vc {
namespace {

using testing::cameraRows;
using testing::liveProfile;
using testing::quickCamera;
using testing::StationFixture;
using testing::waitUntil;

// The lines that begin with `start`, as (text, marker).
QList<testing::LoggedLine> linesStarting(const StationFixture &f, const QString &start) {
    QList<testing::LoggedLine> out;
    for (const auto &l : f.lines)
        if (l.text.startsWith(start)) out << l;
    return out;
}

// The lines that contain `part`.
QList<testing::LoggedLine> linesContaining(const StationFixture &f, const QString &part) {
    QList<testing::LoggedLine> out;
    for (const auto &l : f.lines)
        if (l.text.contains(part)) out << l;
    return out;
}

// "<key text><n>, file <file>": how an end of camera n's capture begins.
QString endLine(StationFixture &f, const char *key, int n, const QString &file) {
    return f.msg(key) + QString::number(n) + f.msg("log_cap_end_file") + file;
}

QString repeated(StationFixture &f, int times) {
    return f.msg("log_repeated_1") + QString::number(times) + f.msg("log_repeated_2");
}

void createFile(const QString &path) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

}  // namespace

// Several network cameras behind one server that goes down for a moment: each recording
// ends with one line, and each starts again, onto a new file with its row, once the server
// is back. A motion recording comes back as a motion recording.
TEST(CaptureRecovery, CamerasThatDropWhileRecordingSayItOnceAndRecordAgainWhenBack) {
    QTemporaryDir flags;
    const QString down = flags.filePath(QStringLiteral("server-down"));
    const QString source = quickCamera(QStringLiteral("drop=") + down);
    StationFixture f{{source, source, source}};
    for (int n : {0, 1, 2}) f.writeProfile(n, liveProfile(n));
    f.startCameras();
    RecordingControl &rec = f.station->recording();
    rec.toggleRecording(0);
    rec.toggleRecording(1);
    CameraSlot &motion = f.cameras().slot(2);
    ASSERT_TRUE(rec.startRecording(2));
    motion.setRecording(true, RecordingKind::Motion);
    motion.startEpisode(60000);
    QStringList before;
    for (int n : {0, 1, 2}) before << f.cameras().slot(n).capture().capFilename();
    const QString db = f.folders().database();
    ASSERT_TRUE(waitUntil([&] { return cameraRows(db, "M").size() == 3; }, 5000));

    createFile(down);
    auto noneRecording = [&] {
        for (int n : {0, 1, 2})
            if (f.cameras().slot(n).recording()) return false;
        return true;
    };
    ASSERT_TRUE(waitUntil(noneRecording, 5000));
    // The end is told with why the camera is gone, in one line naming the file.
    for (int n : {0, 1, 2}) {
        const QString ended = f.msg("log_src_rec_ended") + before[n];
        ASSERT_TRUE(waitUntil([&] { return !linesContaining(f, ended).isEmpty(); }, 5000)) << n;
        const auto lines = linesContaining(f, ended);
        ASSERT_EQ(lines.size(), 1) << n;
        EXPECT_TRUE(lines[0].text.startsWith(f.msg("log_src_problem") + QString::number(n) + ": ")) << lines[0].text.toStdString();
        EXPECT_EQ(lines[0].marker, QStringLiteral("**")) << "a lost source is a minor event";
        EXPECT_TRUE(linesStarting(f, endLine(f, "log_cap_end_lost", n, before[n])).isEmpty()) << "told twice";
    }

    QFile::remove(down);
    auto allRecordingAgain = [&] {
        for (int n : {0, 1, 2}) {
            const CameraSlot &s = f.cameras().slot(n);
            if (!s.recording() || s.capture().capFilename() == before[n] || QFileInfo(s.capture().capFilename()).size() == 0)
                return false;
        }
        return true;
    };
    ASSERT_TRUE(waitUntil(allRecordingAgain, 10000));
    EXPECT_TRUE(motion.isMotionRecording());
    EXPECT_TRUE(f.cameras().slot(0).isManualRecording());
    // The return is told with the file the recording goes on in.
    for (int n : {0, 1, 2}) {
        const auto back = linesStarting(f, f.msg("log_src_back") + QString::number(n) + f.msg("log_src_back_after"));
        ASSERT_EQ(back.size(), 1) << n;
        EXPECT_TRUE(back[0].text.endsWith(f.msg("log_src_rec_resumed") + f.cameras().slot(n).capture().capFilename()))
            << back[0].text.toStdString();
    }
    ASSERT_TRUE(waitUntil([&] { return cameraRows(db, "M").size() == 6; }, 5000));
    for (const QStringList &row : cameraRows(db, "M")) EXPECT_TRUE(QFileInfo(row[2]).size() > 0) << row[2].toStdString();
}

// A network camera killed while it records and started again a little later: the end is
// in the log and the recording grows again without the operator.
TEST(CaptureRecovery, AnHttpCameraKilledWhileRecordingRecordsAgainWhenItIsBack) {
    testing::MjpegServer server;
    server.start();
    StationFixture f;
    {
        QFile sources(f.dir.filePath(QStringLiteral("Profile/sources.lst")));
        ASSERT_TRUE(sources.open(QIODevice::WriteOnly));
        sources.write(QStringLiteral("Net camera=%1\r\n").arg(server.url()).toUtf8());
    }
    f.writeProfile(0, liveProfile(0));
    f.startCameras();
    CameraSlot &cam = f.cameras().slot(0);
    ASSERT_TRUE(waitUntil([&] { return cam.capture().captureStats().framesDecoded > 5; }, 15000));
    f.station->recording().toggleRecording(0);
    const QString first = cam.capture().capFilename();
    ASSERT_TRUE(waitUntil([&] { return QFileInfo(first).size() > 0; }, 5000));

    server.stop();
    ASSERT_TRUE(waitUntil([&] { return !cam.recording(); }, 10000));
    ASSERT_TRUE(waitUntil([&] { return !linesContaining(f, f.msg("log_src_rec_ended") + first).isEmpty(); }, 5000));
    EXPECT_EQ(linesContaining(f, f.msg("log_src_rec_ended") + first).size(), 1);
    EXPECT_TRUE(linesStarting(f, endLine(f, "log_cap_end_lost", 0, first)).isEmpty()) << "the end is told once, with the loss";
    QTest::qWait(1500);
    server.start();
    ASSERT_TRUE(waitUntil(
        [&] { return cam.recording() && cam.capture().capFilename() != first && QFileInfo(cam.capture().capFilename()).size() > 20000; },
        20000));
    EXPECT_TRUE(cam.isManualRecording());
    ASSERT_TRUE(waitUntil([&] { return cameraRows(f.folders().database(), "M").size() == 2; }, 5000));
}

// A recording file that cannot be created gets no row and no lasting REC; the end is told
// once however often it repeats. Once the folder is mended the next motion alarm records,
// and its recording stopped as planned ends the condition with the count.
TEST(CaptureRecovery, AFileThatCannotBeCreatedGetsNoRowAndTheNextStartRecords) {
    StationFixture f{{quickCamera()}};
    f.writeProfile(0, liveProfile(0));
    f.startCameras();
    f.settings().setValue(QStringLiteral("CB_motion_rec"), QStringLiteral("True"));
    f.settings().setValue(QStringLiteral("E_motion_rec_length"), QStringLiteral("30"));
    CameraSlot &cam = f.cameras().slot(0);
    RecordingControl &rec = f.station->recording();
    const QString db = f.folders().database();
    const QString video = f.logFolder() + QStringLiteral("video");
    QDir(video).removeRecursively();
    createFile(video);  // a file where the folder should be

    rec.toggleRecording(0);
    const QString failed = cam.capture().capFilename();
    ASSERT_TRUE(waitUntil([&] { return !cam.recording(); }, 5000)) << "REC stays on for a file never created";
    const auto ended = linesStarting(f, endLine(f, "log_cap_end_write", 0, failed));
    ASSERT_EQ(ended.size(), 1);
    EXPECT_EQ(ended[0].marker, QStringLiteral("****"));
    rec.toggleRecording(0);
    ASSERT_TRUE(waitUntil([&] { return !cam.recording(); }, 5000));
    EXPECT_EQ(linesStarting(f, f.msg("log_cap_end_write")).size(), 1) << "the repeat is only counted";
    ASSERT_TRUE(f.station->log().waitUntilWritten());
    EXPECT_TRUE(cameraRows(db, "M").isEmpty());

    QFile::remove(video);
    QDir().mkpath(video);
    f.station->alarms().motionAlarm(0);
    EXPECT_TRUE(cam.isMotionRecording());
    const QString file = cam.capture().capFilename();
    ASSERT_TRUE(waitUntil([&] { return QFileInfo(file).size() > 0; }, 5000));
    ASSERT_TRUE(waitUntil([&] { return cameraRows(db, "M") == QList<QStringList>{{"0", "M", file}}; }, 5000));
    EXPECT_EQ(linesStarting(f, f.msg("log_cap_end_write")).size(), 1);
    rec.toggleRecording(0);
    const auto told = linesStarting(f, f.msg("log_cap_end_write"));
    ASSERT_EQ(told.size(), 2);
    EXPECT_EQ(told[1].text, told[0].text + repeated(f, 1));
}

// A recording that fills its disk ends with one line; an alarm while the disk is still full
// adds none; once there is room the next motion alarm records again.
TEST(CaptureRecovery, AFullDiskIsToldOnceAndTheNextMotionAlarmRecordsOnceThereIsRoom) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root";
    QTemporaryDir mountDir;
    const QString small = mountDir.path();
    ASSERT_EQ(::mount("tmpfs", QFile::encodeName(small).constData(), "tmpfs", 0, "size=2m"), 0);
    struct Unmount {
        QString path;
        ~Unmount() { ::umount2(QFile::encodeName(path).constData(), MNT_DETACH); }
    } unmount{small};

    StationFixture f{{QStringLiteral("size=640x480&fps=25&jpeg=1&noise=8")}};
    f.writeProfile(0, liveProfile(0));
    f.startCameras();
    f.station->storage().storageTimer.stop();  // it would move the log folder off a disk this small
    f.station->logFolder().set(small + u'/');
    f.settings().setValue(QStringLiteral("CB_motion_rec"), QStringLiteral("True"));
    f.settings().setValue(QStringLiteral("CB_motion_capture"), QStringLiteral("False"));
    f.settings().setValue(QStringLiteral("E_motion_rec_length"), QStringLiteral("30"));
    CameraSlot &cam = f.cameras().slot(0);
    MotionAlarmActions &alarms = f.station->alarms();
    const QString db = f.folders().database();

    alarms.motionAlarm(0);
    const QString first = cam.capture().capFilename();
    ASSERT_TRUE(first.startsWith(small));
    ASSERT_TRUE(waitUntil([&] { return !cam.recording(); }, 20000));
    const auto full = linesStarting(f, endLine(f, "log_cap_end_disk_full", 0, first));
    ASSERT_EQ(full.size(), 1);
    EXPECT_EQ(full[0].marker, QStringLiteral("****"));
    ASSERT_TRUE(f.station->log().waitUntilWritten());
    EXPECT_EQ(cameraRows(db, "M"), (QList<QStringList>{{"0", "M", first}}));

    alarms.episodeEnded(0);    // the episode ends
    alarms.motionAlarm(0);  // still full
    ASSERT_TRUE(waitUntil([&] { return !cam.recording(); }, 5000));
    EXPECT_EQ(linesStarting(f, f.msg("log_cap_end_disk_full")).size(), 1);

    // Room again: everything on the disk goes.
    for (const QString &name : QDir(small + QStringLiteral("/video")).entryList(QDir::Files))
        QFile::remove(small + QStringLiteral("/video/") + name);
    alarms.episodeEnded(0);
    alarms.motionAlarm(0);
    ASSERT_TRUE(cam.isMotionRecording());
    const QString again = cam.capture().capFilename();
    ASSERT_NE(again, first);
    ASSERT_TRUE(waitUntil([&] { return QFileInfo(again).size() > 50000; }, 5000));
    EXPECT_TRUE(cam.isMotionRecording());
    f.station->recording().toggleRecording(0);  // stopped as planned, before the disk is full again
    ASSERT_TRUE(waitUntil([&] { return cameraRows(db, "M").last() == QStringList{"0", "M", again}; }, 5000));
    const auto told = linesStarting(f, f.msg("log_cap_end_disk_full"));
    ASSERT_EQ(told.size(), 2);
    EXPECT_EQ(told[1].text, told[0].text + repeated(f, 1));
    f.station.reset();  // its captures close their files before the disk goes
}

}  // namespace vc
