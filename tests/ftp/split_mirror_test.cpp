/*
 * Tests the split mirror, which copies finished recording splits to a backup folder and uploads
 * them over FTP, one pass per tick. The fixture turns on advanced recording with both copy and
 * FTP, and creates the backup, FTP-root and profile folders. It counts workEnded signals so tick()
 * can wait for a whole pass. finished() writes a split, puts it on both incoming queues and
 * reports it closed; only then can a tick move it. Each test then checks the mirror's copy and FTP
 * queues, the files at each destination and the lines in the station log.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include "ftp/mirror_list.h"
#include "ftp/split_mirror.h"
#include "recording/split_queues.h"
#include "recording/storage_manager.h"
#include "support/failure_line.h"
#include "support/net_servers.h"
#include "support/station_fixture.h"

using vc::testing::NetServer;
using vc::testing::StationFixture;
using vc::testing::waitUntil;

namespace {

// Each test gets a fresh station fixture in its own temporary folder, so settings, queues and
// files never carry over between tests.
class SplitMirrorTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Every finished pass raises ended by one, and tick() compares against that count to see
        // that its own pass is over.
        QObject::connect(&mirror(), &vc::SplitMirror::workEnded, [this] { ++ended; });
        mirror().setDeadlineSeconds(2);
        set("RB_rec_advanced", "True");
        set("CB_rec_copy", "True");
        set("CB_rec_ftp", "True");
        set("E_rec_remote_folder", backup());
        set("E_ftp_user", "cam");
        set("E_ftp_pass", "s3cret");
        set("E_ftp_folder", "/video/");
        set("CB_ftp_passive", "True");
        // The copy step writes into this folder, so it must exist unless a test wants the copy to
        // fail.
        QDir().mkpath(backup());
        // The FTP server serves root(), and E_ftp_folder is "/video/", so uploads land in
        // ftproot/video.
        QDir().mkpath(root() + QStringLiteral("/video"));
        // The mirror keeps its queue list, mirror.lst, in this profile folder.
        QDir().mkpath(f.dir.filePath(QStringLiteral("Profile")));
    }
    vc::SplitMirror &mirror() { return f.station->mirror(); }
    vc::SplitQueues &incoming() { return f.station->storage().splitQueues(); }
    void set(const char *key, const QString &value) { f.settings().setValue(QLatin1String(key), value); }
    QString backup() const { return f.dir.filePath(QStringLiteral("backup")); }
    QString root() const { return f.dir.filePath(QStringLiteral("ftproot")); }
    // Every split is 100000 bytes, so a size check can tell a fresh copy from the 3-byte "old"
    // file in the first test.
    QString split(const char *name) {
        const QString path = f.dir.filePath(QLatin1String(name));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(100000, 's'));
        return path;
    }
    // A split file queued by the storage manager and closed by its capture.
    QString finished(const char *name) {
        const QString path = split(name);
        incoming().copyWaiting << path;
        incoming().uploadWaiting << path;
        // Without this call the file stays in the storage manager's waiting queue, as
        // OnlyClosedFilesLeave shows.
        mirror().fileCompleted(path);
        return path;
    }
    void serverAt(quint16 port) {
        set("E_ftp_server", "127.0.0.1");
        set("E_ftp_port", QString::number(port));
    }
    // Runs one pass, then waits up to 15 s for a new workEnded with the mirror no longer busy, so
    // the next step never overlaps a running pass.
    void tick() {
        const int before = ended;
        mirror().mirrorTick();
        ASSERT_TRUE(waitUntil([&] { return ended > before && !mirror().busy(); }, 15000));
    }
    QString msg(const char *key) { return f.msg(key); }

    StationFixture f;
    int ended = 0;
};

}  // namespace

// Finished split files are copied (replacing an older copy) and uploaded under the folder.
TEST_F(SplitMirrorTest, FinishedFilesAreCopiedAndUploaded) {
    // The server's user, password and root match the settings from SetUp, so the login and the
    // path succeed.
    NetServer server;
    ASSERT_TRUE(server.start({QStringLiteral("ftp"), root(), QStringLiteral("cam"), QStringLiteral("s3cret")}));
    serverAt(server.port);
    // A short file already at the backup path shows that the copy replaces it and does not skip
    // it.
    QFile old(backup() + QStringLiteral("/V2_051116_142530.avi"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    finished("V2_051116_142530.avi");
    tick();
    // A size of 100000 rather than 3 proves the old copy was overwritten.
    EXPECT_EQ(QFileInfo(backup() + QStringLiteral("/V2_051116_142530.avi")).size(), 100000);
    EXPECT_EQ(QFileInfo(root() + QStringLiteral("/video/V2_051116_142530.avi")).size(), 100000);
    EXPECT_TRUE(mirror().copyQueue().isEmpty());
    EXPECT_TRUE(mirror().ftpQueue().isEmpty());
    EXPECT_TRUE(QFile::exists(f.dir.filePath(QStringLiteral("V2_051116_142530.avi")))) << "the local file stays";
}

// A file the capture is still closing waits in the storage manager's queue.
TEST_F(SplitMirrorTest, OnlyClosedFilesLeave) {
    // The file is only queued for copying and never reported closed, so the mirror must leave it
    // alone.
    const QString path = split("V1_051116_142530.avi");
    incoming().copyWaiting << path;
    tick();
    EXPECT_FALSE(QFile::exists(backup() + QStringLiteral("/V1_051116_142530.avi")));
    // The path is still in the storage manager's queue and not yet in the mirror's.
    EXPECT_EQ(incoming().copyWaiting, QStringList{path});
    mirror().fileCompleted(path);
    tick();
    EXPECT_TRUE(QFile::exists(backup() + QStringLiteral("/V1_051116_142530.avi")));
}

// A failed copy or upload stays first and is tried again at the next tick.
TEST_F(SplitMirrorTest, AFailureStaysFirstForTheNextTick) {
    set("E_rec_remote_folder", f.dir.filePath(QStringLiteral("not-yet")));
    // Nothing listens on this port, so the upload fails to connect. The backup folder "not-yet"
    // does not exist, so the copy fails too.
    const quint16 away = vc::testing::freeTcpPort();
    serverAt(away);
    const QString a = finished("V0_051116_142530.avi");
    const QString b = finished("V0_051116_143030.avi");
    tick();
    // Both files stay queued in their first order, with a still at the head, so it is retried
    // first.
    EXPECT_EQ(mirror().copyQueue(), (QStringList{a, b}));
    EXPECT_EQ(mirror().ftpQueue(), (QStringList{a, b}));
    EXPECT_TRUE(f.texts().contains(msg("log_copy_fail") + QStringLiteral(": ") + f.dir.filePath(QStringLiteral("not-yet/V0_051116_142530.avi"))));
    // This station has not started, so no language is loaded: the line still says where and
    // what, in libcurl's words, with the code.
    const QString where = QStringLiteral("127.0.0.1:%1").arg(away);
    // The failure line names host:port and ends with "(" plus the log_ftp_err text plus "7)". Code
    // 7 is libcurl's could-not-connect code.
    EXPECT_FALSE(f.texts().filter(where).filter(QRegularExpression(QStringLiteral("\\(") + msg("log_ftp_err") + QStringLiteral("7\\)$"))).isEmpty())
        << f.texts().join(u'|').toStdString();

    // Creating the folder and starting a real server lets the next tick clear both queues.
    QDir().mkpath(f.dir.filePath(QStringLiteral("not-yet")));
    NetServer server;
    ASSERT_TRUE(server.start({QStringLiteral("ftp"), root(), QStringLiteral("cam"), QStringLiteral("s3cret")}));
    serverAt(server.port);
    tick();
    EXPECT_TRUE(mirror().copyQueue().isEmpty());
    EXPECT_TRUE(mirror().ftpQueue().isEmpty());
    // Both splits were uploaded, so the retry did not stop after the head file.
    EXPECT_EQ(QDir(root() + QStringLiteral("/video")).entryList(QDir::Files).size(), 2);
}

// Advanced mode off keeps the queues; an unticked box empties its queue without work.
TEST_F(SplitMirrorTest, ModeAndBoxesDecide) {
    set("RB_rec_advanced", "False");
    // With advanced mode off, the tick neither copies nor uploads, and both queues keep the file.
    const QString a = finished("V0_051116_142530.avi");
    tick();
    EXPECT_EQ(mirror().copyQueue(), QStringList{a});
    EXPECT_EQ(mirror().ftpQueue(), QStringList{a});
    set("RB_rec_advanced", "True");
    set("CB_rec_copy", "False");
    set("CB_rec_ftp", "False");
    // Advanced mode is back on, but with both boxes unticked the queues are emptied without any
    // copy or upload.
    tick();
    EXPECT_TRUE(mirror().copyQueue().isEmpty());
    EXPECT_TRUE(mirror().ftpQueue().isEmpty());
    // No file reached the backup folder.
    EXPECT_TRUE(QDir(backup()).isEmpty());
}

// The queues outlive a restart: they are kept in the profile folder.
TEST_F(SplitMirrorTest, TheQueuesAreKeptOnDisk) {
    set("RB_rec_advanced", "False");
    const QString a = finished("V0_051116_142530.avi");
    // The list is written in the profile folder named in SetUp.
    const QString listFile = f.dir.filePath(QStringLiteral("Profile/mirror.lst"));
    // The list may be saved after finished() returns, so the test polls until the FTP queue shows
    // up in it.
    ASSERT_TRUE(waitUntil([&] { return vc::loadMirrorList(listFile).ftp == QStringList{a}; }));
    EXPECT_EQ(vc::loadMirrorList(listFile).copy, QStringList{a});

    // A second mirror with empty incoming queues but the same folders and settings must rebuild
    // its queues from mirror.lst alone.
    vc::SplitQueues fresh;
    vc::SplitMirror again({f.station->folders(), f.settings(), f.station->texts(), f.station->log()}, fresh,
                          f.cameras());
    again.start();
    // An active timer means start() has finished, so the loaded queues can be read.
    ASSERT_TRUE(waitUntil([&] { return again.mirrorTimer.isActive(); }));
    EXPECT_EQ(again.copyQueue(), QStringList{a});
    EXPECT_EQ(again.ftpQueue(), QStringList{a});
}

// A file the rotation deleted meanwhile is dropped, not tried for ever.
TEST_F(SplitMirrorTest, AVanishedFileIsDropped) {
    set("CB_rec_ftp", "False");
    // FTP is off, so only the copy queue is checked.
    const QString a = finished("V0_051116_142530.avi");
    // The split is deleted before any tick, as happens when the rotation removes it.
    QFile::remove(a);
    tick();
    EXPECT_TRUE(mirror().copyQueue().isEmpty());
}
