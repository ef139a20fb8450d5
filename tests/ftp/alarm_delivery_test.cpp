/*
 * Runs one camera station end to end against two local helper servers: an SMTP server that stores
 * the mails it receives in a temporary folder, and an FTP server that serves a folder inside the
 * fixture. Once the camera has delivered a frame, the settings turn on motion capture, recording,
 * mail and FTP and point them at the helpers. The senders' timers are stopped so that the test
 * calls sendTick and uploadTick itself. A motion alarm on slot 0 must put a clip and a still in
 * the FTP queue. The test then ticks until both senders are idle and both outboxes are empty, and
 * compares the two mails with the files stored on the FTP server.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "alarm/motion_alarm.h"
#include "ftp/ftp_uploader.h"
#include "mail/mail_sender.h"
#include "support/net_servers.h"
#include "support/station_fixture.h"

using vc::testing::NetServer;
using vc::testing::StationFixture;
using vc::testing::waitUntil;

// End to end: a motion alarm with mail and FTP on delivers its still and its clip to the
// mail server as attachments and to the FTP server, and both outboxes end empty.
TEST(AlarmDelivery, TheStillAndTheClipReachTheMailAndFtpServers) {
    // One quick camera in slot 0 with a live profile.
    StationFixture f{{vc::testing::quickCamera()}};
    f.writeProfile(0, vc::testing::liveProfile(0));
    QTemporaryDir mails;
    const QString root = f.dir.filePath(QStringLiteral("ftproot"));
    QDir().mkpath(root);
    NetServer smtp, ftp;
    ASSERT_TRUE(smtp.start({QStringLiteral("smtp"), mails.path()}));
    // The user and password given to the FTP helper must be the same ones written to the settings
    // below, or the login is refused.
    ASSERT_TRUE(ftp.start({QStringLiteral("ftp"), root, QStringLiteral("cam"), QStringLiteral("s3cret")}));
    auto set = [&](const char *key, const QString &value) { f.settings().setValue(QLatin1String(key), value); };
    f.startCameras();
    // The alarm settings are written only after slot 0 shows a frame, which can take up to 10 s.
    ASSERT_TRUE(waitUntil([&] { return !f.cameras().slot(0).capture().frameImage().isNull(); }, 10000));
    // The server settings take the helpers' actual ports, and a recording length of 1 keeps the
    // clip short.
    for (auto [key, value] : std::initializer_list<std::pair<const char *, QString>>{
             {"CB_motion_capture", "True"},
             {"CB_motion_rec", "True"},
             {"CB_motion_mail", "True"},
             {"CB_motion_ftp", "True"},
             {"E_motion_rec_length", "1"},
             {"E_smtp", "127.0.0.1"},
             {"E_smtp_port", QString::number(smtp.port)},
             {"E_mail_from", "station@cam.example.org"},
             {"E_mail_to", "operator@example.org"},
             {"E_ftp_server", "127.0.0.1"},
             {"E_ftp_port", QString::number(ftp.port)},
             {"E_ftp_user", "cam"},
             {"E_ftp_pass", "s3cret"},
             {"E_ftp_folder", "/"},
             {"CB_ftp_passive", "True"}})
        set(key, value);
    vc::MailSender &mail = f.station->mail();
    vc::FtpUploader &upload = f.station->ftp();
    // The test drives the senders' ticks itself.
    mail.sendTimer.stop();
    upload.uploadTimer.stop();
    // The 5 s deadlines keep a stuck pass well inside the loop's 30 s wait.
    mail.setDeadlineSeconds(5);
    upload.setDeadlineSeconds(5);

    f.station->alarms().motionAlarm(0);
    const QDir email(f.folders().emailCache()), queue(f.folders().ftpCache());
    auto has = [](const QDir &d, const char *pattern) { return !d.entryList({QLatin1String(pattern)}, QDir::Files).isEmpty(); };
    // The clip in the queue marks the end of recording, so the still is checked only after the
    // clip is there.
    ASSERT_TRUE(waitUntil([&] { return has(queue, "*.avi"); }, 20000));
    EXPECT_TRUE(has(queue, "*.jpg"));
    // The mail sender watches its outbox: the still may be on its way already.
    EXPECT_TRUE(has(email, "*.jpg") || !vc::testing::receivedMails(mails.path()).isEmpty() || mail.busy());

    // The station's own timers drive the senders; they are hurried along here.
    ASSERT_TRUE(waitUntil(
        [&] {
            // Both senders must be idle and both outboxes empty; empty folders alone could mean
            // that a pass is still sending.
            const bool idle = !mail.busy() && !upload.busy();
            if (idle && email.entryList(QDir::Files).isEmpty() && queue.entryList(QDir::Files).isEmpty()) return true;
            // A sender is ticked only when it is idle, so a pass already running is left alone. If
            // the wait fails, the files left in both folders and the log texts are printed.
            if (!mail.busy()) mail.sendTick();
            if (!upload.busy()) upload.uploadTick();
            return false;
        },
        30000))
        << email.entryList(QDir::Files).join(u' ').toStdString() << " | " << queue.entryList(QDir::Files).join(u' ').toStdString()
        << "\n" << f.texts().join(u'\n').toStdString();

    const auto received = vc::testing::receivedMails(mails.path());
    // Exactly two mails: the expectations below read the still from the first and the clip from
    // the second.
    ASSERT_EQ(received.size(), 2);
    const QStringList still = received[0].attachmentNames(), clip = received[1].attachmentNames();
    ASSERT_EQ(still.size(), 1);
    ASSERT_EQ(clip.size(), 1);
    EXPECT_TRUE(still[0].startsWith(QStringLiteral("V0_")) && still[0].endsWith(QStringLiteral(".jpg")));
    EXPECT_TRUE(clip[0].startsWith(QStringLiteral("V0_")) && clip[0].endsWith(QStringLiteral(".avi")));
    // The still is checked by its opening bytes, and the clip by its size and its "RIFF" start.
    EXPECT_TRUE(received[0].attachment(still[0]).startsWith("\xff\xd8"));
    EXPECT_GT(received[1].attachment(clip[0]).size(), 1000);
    EXPECT_TRUE(received[1].attachment(clip[0]).startsWith("RIFF"));
    const QStringList onServer = QDir(root).entryList(QDir::Files, QDir::Name);
    // The listing is sorted by name, so the clip's name comes before the still's.
    EXPECT_EQ(onServer, (QStringList{clip[0], still[0]}));
    // Equal sizes tie the file on the FTP server to the clip that was mailed.
    EXPECT_EQ(QFileInfo(root + u'/' + clip[0]).size(), received[1].attachment(clip[0]).size());
}
