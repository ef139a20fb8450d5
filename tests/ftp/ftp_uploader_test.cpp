/*
 * Tests FtpUploader against a local FTP helper server, using a station fixture with live cameras
 * in slots 0 and 1. SetUp waits for both cameras' first frames, stops the upload timer, counts
 * passEnded signals and writes the login, folder, interval and passive settings. Each test then
 * points the server settings at a helper server or at a free port. tick() calls uploadTick and
 * waits until one more pass has ended, so a test moves on one pass at a time. put() drops an
 * 8-byte file into the FTP queue folder as alarm evidence. The checks look at the files stored on
 * the server, the files left in the queue, and log lines built from the fixture's message texts.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include "alarm/arming_control.h"
#include "ftp/ftp_settings.h"
#include "ftp/ftp_uploader.h"
#include "platform/clock.h"
#include "support/failure_line.h"
#include "support/net_servers.h"
#include "support/station_fixture.h"

using vc::testing::NetServer;
using vc::testing::StationFixture;
using vc::testing::waitUntil;

namespace {

// Two live cameras in slots 0 and 1; the upload timer is driven by the test.
class FtpUploaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (int n = 0; n < 2; ++n) f.writeProfile(n, vc::testing::liveProfile(n));
        f.startCameras();
        for (int n = 0; n < 2; ++n)
            ASSERT_TRUE(waitUntil([&] { return !f.cameras().slot(n).capture().frameImage().isNull(); }, 10000));
        // With the timer stopped, passes start only from tick() or direct uploadTick calls. The 2
        // s deadline keeps failing passes short.
        ftp().uploadTimer.stop();
        ftp().setDeadlineSeconds(2);
        // tick() and the deadline test count passes with this counter.
        QObject::connect(&ftp(), &vc::FtpUploader::passEnded, [this] { ++passes; });
        set("E_ftp_user", "cam");
        set("E_ftp_pass", "s3cret");
        set("E_ftp_folder", "/");
        set("E_ftp_interval", "10");
        set("CB_ftp_passive", "True");
        QDir().mkpath(root());
    }
    void TearDown() override { vc::Clock::setForTesting({}); }
    vc::FtpUploader &ftp() { return f.station->ftp(); }
    void set(const char *key, const QString &value) { f.settings().setValue(QLatin1String(key), value); }
    QString root() const { return f.dir.filePath(QStringLiteral("ftproot")); }
    QString queue(const QString &name = QString()) const { return f.folders().ftpCache() + name; }
    QStringList queued() const { return QDir(queue()).entryList(QDir::Files, QDir::Name); }
    // The helper takes the protocol, the served folder, and the user and password that SetUp
    // writes to the settings, followed by extra arguments such as TLS files. Only a helper that
    // started gets the settings pointed at its port.
    bool startServer(NetServer &server, const QStringList &extra = {}) {
        if (!server.start(QStringList{QStringLiteral("ftp"), root(), QStringLiteral("cam"), QStringLiteral("s3cret")} + extra))
            return false;
        pointAt(server.port);
        return true;
    }
    void pointAt(quint16 port) {
        set("E_ftp_server", "127.0.0.1");
        set("E_ftp_port", QString::number(port));
    }
    void put(const QString &name) {
        QFile file(queue(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("evidence");
    }
    void switchOn(int n, bool append = false) {
        // The append mode is set before the toggle, so the switch comes on with the mode already
        // chosen.
        f.cameras().slot(n).setUploadAppends(append);
        ftp().toggleUpload(n);
        // Stopped again after the toggle, so that passes still start only from tick().
        ftp().uploadTimer.stop();
        ASSERT_TRUE(f.cameras().slot(n).uploadOn());
    }
    void tick() {
        // The count taken before the call means tick() waits for a pass that this call started,
        // for up to 15 s, and fails the test otherwise.
        const int before = passes;
        ftp().uploadTick();
        ASSERT_TRUE(waitUntil([&] { return passes > before; }, 15000));
    }
    // Lists the files in the served folder, or in one of its subfolders, sorted by name.
    QStringList stored(const QString &sub = QString()) const {
        return QDir(root() + u'/' + sub).entryList(QDir::Files, QDir::Name);
    }
    QString msg(const char *key) { return f.msg(key); }

    // Only slots 0 and 1 have cameras; SwitchesFollowTheCameras relies on slots 2 and 9 being
    // empty.
    StationFixture f{{vc::testing::quickCamera(), vc::testing::quickCamera()}};
    int passes = 0;
};

}  // namespace

// Overwrite mode keeps one remote picture per slot under the folder; append mode makes a new
// remote file per upload named with the upload time.
TEST_F(FtpUploaderTest, OverwriteAndAppendNames) {
    NetServer server;
    ASSERT_TRUE(startServer(server));
    QDir().mkpath(root() + QStringLiteral("/live"));
    set("E_ftp_folder", "/live/");
    switchOn(0);
    switchOn(1, true);
    // The clock is fixed so the appended names are known: 2005-07-12 14:30:15 gives
    // camera1_050712_143015.jpg, and one second later 143016. Slot 0 overwrites a single
    // camera0.jpg.
    QDateTime now(QDate(2005, 7, 12), QTime(14, 30, 15));
    vc::Clock::setForTesting([&now] { return now; });
    tick();
    now = now.addSecs(1);
    tick();
    EXPECT_EQ(stored(QStringLiteral("live")),
              (QStringList{"camera0.jpg", "camera1_050712_143015.jpg", "camera1_050712_143016.jpg"}));
    EXPECT_TRUE(queued().isEmpty());
    QFile picture(root() + QStringLiteral("/live/camera0.jpg"));
    ASSERT_TRUE(picture.open(QIODevice::ReadOnly));
    EXPECT_TRUE(picture.read(2).startsWith("\xff\xd8")) << "a JPEG picture";
}

// A disarmed system publishes no new pictures, but what is queued still goes.
TEST_F(FtpUploaderTest, ADisarmedSystemStillUploadsTheQueue) {
    NetServer server;
    ASSERT_TRUE(startServer(server));
    switchOn(0);
    // Disarmed after the switch is on: the queued file must still be uploaded.
    f.station->arming().setSystemArmed(false);
    put(QStringLiteral("V0_050712_143015.jpg"));
    tick();
    EXPECT_EQ(stored(), QStringList{"V0_050712_143015.jpg"});
    EXPECT_TRUE(queued().isEmpty());
}

// A switch turned off while its picture is queued: the tick deletes it before uploading.
TEST_F(FtpUploaderTest, SwitchingOffDeletesTheQueuedPicture) {
    NetServer server;
    ASSERT_TRUE(startServer(server));
    put(QStringLiteral("camera0.jpg"));
    // The switch for slot 0 is off, so the queued camera0.jpg must be deleted and not uploaded.
    ASSERT_FALSE(f.cameras().slot(0).uploadOn());
    tick();
    EXPECT_TRUE(stored().isEmpty());
    EXPECT_TRUE(queued().isEmpty());
}

// A server that is away: the alarm clip stays for the next tick, the live picture goes;
// once the server is back the clip is uploaded and deleted.
TEST_F(FtpUploaderTest, AFailedUploadKeepsTheAlarmClipForTheNextTick) {
    // A free port with nothing listening, so the connection fails.
    const quint16 away = vc::testing::freeTcpPort();
    pointAt(away);
    switchOn(0);
    put(QStringLiteral("V0_050712_143015.avi"));
    tick();
    EXPECT_TRUE(f.texts().contains(vc::testing::failureLineText(msg("net_fail_connect"), QStringLiteral("127.0.0.1:%1").arg(away),
                                                                msg("log_ftp_err") + QStringLiteral("7"))))
        << f.texts().join(u'|').toStdString();
    // Only the clip stays in the queue after the failed pass.
    EXPECT_EQ(queued(), QStringList{"V0_050712_143015.avi"});
    NetServer server;
    // The helper is started only now, and the settings move to its port for the second tick.
    ASSERT_TRUE(startServer(server));
    tick();
    EXPECT_TRUE(stored().contains(QStringLiteral("V0_050712_143015.avi")));
    EXPECT_TRUE(queued().isEmpty());
}

// A refused login: one error line per tick, the evidence kept.
TEST_F(FtpUploaderTest, ARefusedLoginKeepsTheEvidence) {
    NetServer server;
    ASSERT_TRUE(startServer(server));
    set("E_ftp_pass", "wrong");
    put(QStringLiteral("V0_050712_143015.jpg"));
    put(QStringLiteral("V0_050712_143015.avi"));
    tick();
    tick();
    // Two ticks give exactly two failure lines: one per pass, not one per file.
    EXPECT_EQ(f.texts().count(vc::testing::failureLineText(msg("net_fail_login"), QStringLiteral("127.0.0.1:%1").arg(server.port),
                                                           msg("log_ftp_err") + QStringLiteral("530"))),
              2)
        << f.texts().join(u'|').toStdString();
    EXPECT_EQ(queued(), (QStringList{"V0_050712_143015.avi", "V0_050712_143015.jpg"}));
}

// A server that accepts and never answers: the pass ends at the deadline with code 426,
// the window turning meanwhile; a tick during the pass refreshes pictures only.
TEST_F(FtpUploaderTest, AServerThatNeverAnswersEndsAtTheDeadline) {
    NetServer quiet;
    ASSERT_TRUE(quiet.start({QStringLiteral("quiet"), QStringLiteral("silent")}));
    pointAt(quiet.port);
    put(QStringLiteral("V0_050712_143015.avi"));
    // The 20 ms ticker counts only while the event loop runs, so more than 20 ticks shows the wait
    // for the silent server did not block it.
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(20);
    QElapsedTimer clock;
    clock.start();
    ftp().uploadTick();
    ASSERT_TRUE(waitUntil([&] { return ftp().busy(); }));
    // A second call while the first pass is busy; the single timeout line and passes reaching 1
    // show it started no second pass.
    ftp().uploadTick();  // during the pass
    ASSERT_TRUE(waitUntil([&] { return passes == 1; }, 15000));
    // Well under 10 s, with the 2 s deadline from SetUp.
    EXPECT_LT(clock.elapsed(), 10000);
    EXPECT_GT(ticks, 20);
    EXPECT_EQ(f.texts().count(vc::testing::failureLineText(msg("net_fail_timeout"), QStringLiteral("127.0.0.1:%1").arg(quiet.port),
                                                           msg("log_ftp_err") + QStringLiteral("426"))),
              1);
    EXPECT_EQ(queued(), QStringList{"V0_050712_143015.avi"});
}

// The switches: a slot without a camera stays off silently; the all-cameras button turns
// every connected slot on, then off.
TEST_F(FtpUploaderTest, SwitchesFollowTheCameras) {
    const int before = int(f.lines.size());
    // Slot 9 has no camera: the switch stays off and no log line is added.
    ftp().toggleUpload(9);
    EXPECT_FALSE(f.cameras().slot(9).uploadOn());
    EXPECT_EQ(f.lines.size(), before);
    // Every slot with a camera comes on, which here is slots 0 and 1, while slot 2 stays off.
    ftp().toggleUploadAll();
    EXPECT_TRUE(f.cameras().slot(0).uploadOn());
    EXPECT_TRUE(f.cameras().slot(1).uploadOn());
    EXPECT_FALSE(f.cameras().slot(2).uploadOn());
    EXPECT_TRUE(f.texts().contains(msg("log_ftp_start") + QStringLiteral("1")));
    ftp().toggleUploadAll();
    EXPECT_FALSE(f.cameras().slot(0).uploadOn());
    EXPECT_FALSE(f.cameras().slot(1).uploadOn());
    EXPECT_TRUE(f.texts().contains(msg("log_ftp_stop") + QStringLiteral("0")));
}

// The interval: blank becomes "5"; zero or less is the settings page's minimum, never 0 ms.
TEST_F(FtpUploaderTest, TheIntervalIsNeverZero) {
    const struct {
        const char *stored;
        int ms;
    } cases[] = {{"", 5000}, {"0", 10000}, {"-3", 10000}, {"30", 30000}};
    set("E_ftp_server", "127.0.0.1");
    set("E_ftp_port", QString::number(vc::testing::freeTcpPort()));
    for (const auto &c : cases) {
        set("E_ftp_interval", QString::fromLatin1(c.stored));
        tick();
        EXPECT_EQ(ftp().uploadTimer.interval(), c.ms) << c.stored;
    }
    EXPECT_EQ(f.settings().value(QStringLiteral("E_ftp_interval")), QStringLiteral("30"));
}

// No server: nothing is saved, nothing uploaded.
TEST_F(FtpUploaderTest, NoServerNoPictures) {
    // SetUp writes no server setting, so this pass has no server to use.
    switchOn(0);
    ftp().uploadTick();
    // The 300 ms pause gives a pass time to save a picture before the queue is checked.
    QTest::qWait(300);
    EXPECT_TRUE(queued().isEmpty());
}

// The queue is kept within its bound, oldest first, told in one line.
TEST_F(FtpUploaderTest, TheQueueIsBounded) {
    pointAt(vc::testing::freeTcpPort());
    // The queued files are 8 bytes each, far below the 1'000'000, so it is the 2 that makes two of
    // the four files go.
    ftp().queueBound = {2, 1'000'000};
    for (int i = 1; i <= 4; ++i) {
        const QString name = QStringLiteral("V0_%1.avi").arg(i);
        put(name);
        QFile file(queue(name));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // File i is dated 10 - i seconds ago, so V0_1 is the oldest and V0_4 the newest, and V0_1
        // and V0_2 are dropped in one line.
        file.setFileTime(QDateTime::currentDateTime().addSecs(i - 10), QFileDevice::FileModificationTime);
    }
    tick();
    EXPECT_TRUE(f.texts().contains(msg("log_ftp_dropped") + QStringLiteral("V0_1.avi, V0_2.avi")));
    EXPECT_EQ(queued(), (QStringList{"V0_3.avi", "V0_4.avi"}));
}

// Over TLS with the server's own certificate, and through an FTP proxy that takes
// "user@host" as the login.
TEST_F(FtpUploaderTest, TlsAndProxyLogins) {
    vc::testing::TestCertificate cert;
    // The certificate and key are created in the fixture folder. CB_ftp_selfsigned lets the
    // uploader accept this certificate.
    ASSERT_TRUE(cert.make(f.dir.path()));
    {
        NetServer tls;
        ASSERT_TRUE(startServer(tls, {QStringLiteral("--tls"), cert.cert, cert.key}));
        set("CB_ftp_selfsigned", "True");
        put(QStringLiteral("V0_1.jpg"));
        tick();
        EXPECT_EQ(stored(), QStringList{"V0_1.jpg"});
    }
    NetServer proxy;
    // The helper accepts only the user joined by "@" to the server name set below, so the upload
    // shows that the proxy login was used.
    ASSERT_TRUE(proxy.start({QStringLiteral("ftp"), root(), QStringLiteral("cam@ftp.example.org"), QStringLiteral("s3cret")}));
    set("E_ftp_server", "ftp.example.org");
    set("E_ftp_port", "21");
    set("CB_net_proxy", "True");
    set("E_net_proxy", "127.0.0.1");
    set("E_net_port", QString::number(proxy.port));
    put(QStringLiteral("V0_2.jpg"));
    tick();
    EXPECT_EQ(stored(), (QStringList{"V0_1.jpg", "V0_2.jpg"}));
}

TEST(FtpNames, RemoteNamesLiveFramesAndTheSessionProxy) {
    // The fixed time 2005-11-16 14:25:30 appears in the names as 051116_142530. The .avi name
    // keeps its marker and only gets the folder in front.
    const QDateTime at(QDate(2005, 11, 16), QTime(14, 25, 30));
    EXPECT_EQ(vc::ftpRemoteName("/", "camera12_TIMECODE.jpg", at), QStringLiteral("/camera12_051116_142530.jpg"));
    EXPECT_EQ(vc::ftpRemoteName("/v/", "V3_timecode_x_TIMECODE.jpg", at), QStringLiteral("/v/V3_051116_142530_x_TIMECODE.jpg"));
    EXPECT_EQ(vc::ftpRemoteName("/v/", "V3_TIMECODE.avi", at), QStringLiteral("/v/V3_TIMECODE.avi"));
    EXPECT_TRUE(vc::isLiveFrameName(vc::liveFrameName(12, true)));
    EXPECT_TRUE(vc::isLiveFrameName(vc::liveFrameName(3, false)));
    EXPECT_FALSE(vc::isLiveFrameName(QStringLiteral("V3_050712_143015.jpg")));

    const struct {
        const char *ftp, *http, *host, *port;
    } cases[] = {{"", "", "", ""},
                 {"", "http://proxy.lan:3128/", "proxy.lan", "3128"},
                 {"proxy.lan:3128", "http://other:1/", "proxy.lan", "3128"},
                 {"", "proxy.lan:12345678901234", "proxy.lan", "1234567890"}};
    // In these cases ftp_proxy wins over http_proxy. A URL loses its scheme and trailing slash,
    // and an overlong port is cut to its first ten characters.
    for (const auto &c : cases) {
        qputenv("ftp_proxy", c.ftp);
        qputenv("http_proxy", c.http);
        const vc::ProxySetting p = vc::proxySetting();
        EXPECT_EQ(p.host, QLatin1String(c.host)) << c.http;
        EXPECT_EQ(p.port, QLatin1String(c.port)) << c.http;
    }
    // Both variables are removed so later tests see no proxy.
    qunsetenv("ftp_proxy");
    qunsetenv("http_proxy");
}
