// Remote control in a whole station with synthetic cameras: start-up and saves, the TCP
// path end to end, REMOTE_VIEW and the streams it opens, and a command mail that starts a
// recording.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTcpSocket>

#include "camera/camera_slots.h"
#include "mail/mail_sender.h"
#include "recording/recording_control.h"
#include "remote/command_server.h"
#include "support/dovecot_server.h"
#include "remote/mail_commands.h"
#include "remote/remote_control.h"
#include "support/net_servers.h"
#include "support/station_fixture.h"
#include "support/wait.h"
#include "support/free_port.h"

namespace vc {
namespace {

using testing::StationFixture;
using testing::waitUntil;
using testing::freeTcpPort;

const QString kCode = QStringLiteral("Op3n-S3same");

// The status line of an HTTP answer for the camera's snapshot, with or without a password.
QByteArray snapshotStatus(int port, const QString &password = QString()) {
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, quint16(port));
    if (!s.waitForConnected(2000)) return "no connection";
    QByteArray request = "GET /snapshot.jpg HTTP/1.1\r\nHost: x\r\n";
    if (!password.isNull()) request += "Authorization: Basic " + ("viewer:" + password.toUtf8()).toBase64() + "\r\n";
    s.write(request + "\r\n");
    QByteArray got;
    // Reading stops at the first line break or when the server closes the connection, within 8
    // seconds.
    waitUntil([&] { got += s.readAll(); return got.contains("\r\n") || s.state() != QAbstractSocket::ConnectedState; }, 8000);
    got += s.readAll();
    return got.left(got.indexOf("\r\n"));
}

class RemoteStation : public ::testing::Test {
protected:
    // Cameras 0 and 2 live, 1 present but not active.
    void start(const QString &system) {
        // Camera 1 gets the same live profile with ACTIVE switched off, so it has a slot and a
        // stream port but never connects.
        f.writeProfile(0, testing::liveProfile(0));
        f.writeProfile(1, testing::liveProfile(1).replace("ACTIVE=True", "ACTIVE=False"));
        f.writeProfile(2, testing::liveProfile(2));
        SystemSettings s;
        s.list().setText(system);
        // The system settings are saved to the profile folder before the cameras start, so the
        // station reads them at start-up.
        ASSERT_TRUE(s.saveFile(f.dir.filePath("Profile/system.dat")));
        f.startCameras();
        ASSERT_TRUE(waitUntil([&] { return f.cameras().slot(0).capture().isConnected() && f.cameras().slot(2).capture().isConnected(); }, 10000));
    }
    QString tcpSettings() const {
        return QStringLiteral("CB_remote_tcp=True\r\nE_remote_tcp_port=%1\r\nE_auth_code=%2\r\n").arg(tcpPort).arg(kCode);
    }
    // One command text over TCP; the reply after the greeting.
    QByteArray overTcp(const QByteArray &text, int replyBytes) {
        QTcpSocket c;
        c.connectToHost(QHostAddress::LocalHost, tcpPort);
        QByteArray got;
        const QByteArray greeting = "Vigilcore " VIGILCORE_VERSION " Remote Control";
        if (!waitUntil([&] { got += c.readAll(); return got.size() >= greeting.size(); }, 5000)) return "no greeting";
        if (got != greeting) return "greeting: " + got;
        got.clear();
        c.write(text);
        waitUntil([&] { got += c.readAll(); return got.size() >= replyBytes; }, 5000);
        return got;
    }

    StationFixture f{{testing::quickCamera(), testing::quickCamera(), testing::quickCamera()}};
    quint16 tcpPort = freeTcpPort();
};

TEST_F(RemoteStation, TcpClientReadsTheSystemStatus) {
    start(tcpSettings() + "E_remote_bind=127.0.0.1\r\n");
    EXPECT_TRUE(f.texts().contains(f.msg("log_remote_tcp_on") + QString::number(tcpPort)));
    f.station->recording().toggleRecording(2);
    ASSERT_TRUE(f.cameras().slot(2).recording());
    // With camera 2 recording, its field is the only one in the status line that is not all zeros.
    const QByteArray status =
        "CAMERA[000][000][010][000][000][000][000][000][000][000][000][000][000][000][000][000]SENSOR[0][0][0][0][0][0][0][0]\n";
    EXPECT_EQ(overTcp((kCode + ";system_status;").toUtf8(), status.size()), status);
    EXPECT_TRUE(f.texts().contains(f.msg("log_remote_connected") + "127.0.0.1"));
    EXPECT_TRUE(f.texts().contains(f.msg("log_ext_cmd") + "system_status"));
    for (const QString &line : f.texts()) EXPECT_FALSE(line.contains(kCode)) << "the code reached the log";
}

TEST_F(RemoteStation, RemoteViewOpensTheConnectedCamerasStreamsBehindTheCode) {
    start(tcpSettings());
    CameraSlots &cams = f.cameras();
    // Every slot has its stream prepared at start, connected or not, with the code as password and
    // quality 100, but none serves yet.
    for (int n = 0; n < CameraSlots::kCount; ++n) {
        EXPECT_FALSE(cams.slot(n).stream.serverMode()) << n << ": prepared, not serving";
        EXPECT_EQ(cams.slot(n).stream.serverPassword(), kCode);
        EXPECT_EQ(cams.slot(n).stream.serverQuality(), 100);
    }
    // Ports start at 10000 or above and rise with the slot number, the inactive camera 1 included.
    const int p0 = cams.slot(0).stream.serverPort(), p2 = cams.slot(2).stream.serverPort();
    EXPECT_GE(p0, 10000);
    EXPECT_GT(cams.slot(1).stream.serverPort(), p0);
    EXPECT_GT(p2, cams.slot(1).stream.serverPort());
    // The reply lists only the connected cameras, 0 and 2, each as its port, ":C" and its number.
    const QByteArray expected = QStringLiteral("REMOTE_VIEW;%1:C0;%2:C2;").arg(p0).arg(p2).toUtf8();
    EXPECT_EQ(overTcp((kCode + ";REMOTE_VIEW;").toUtf8(), expected.size()), expected);
    EXPECT_TRUE(cams.slot(0).stream.isServing());
    EXPECT_FALSE(cams.slot(1).stream.serverMode()) << "a camera that is not connected stays off";
    EXPECT_TRUE(cams.slot(2).stream.isServing());
    // Each served stream answers 401 to no password and to a wrong one, and 200 only to the code.
    // The failed try must reach the log without the password it used.
    for (int port : {p0, p2}) {
        EXPECT_EQ(snapshotStatus(port), QByteArray("HTTP/1.1 401 Unauthorized")) << port;
        EXPECT_EQ(snapshotStatus(port, "guess"), QByteArray("HTTP/1.1 401 Unauthorized")) << port;
        EXPECT_EQ(snapshotStatus(port, kCode), QByteArray("HTTP/1.1 200 OK")) << port;
    }
    ASSERT_TRUE(waitUntil([&] { return !f.texts().filter(f.msg("log_stream_login_fail")).isEmpty(); }));
    for (const QString &line : f.texts()) EXPECT_FALSE(line.contains("guess")) << "a password reached the log";

    // A new code reaches the streams at the next save; they are off until asked again.
    f.settings().setValue("E_auth_code", "N3w-code");
    // settingsSaved hands the new code to every stream and stops it serving. The port is read
    // again after the new REMOTE_VIEW, where the old code is refused.
    EXPECT_TRUE(f.station->remote().settingsSaved());
    EXPECT_EQ(cams.slot(0).stream.serverPassword(), QStringLiteral("N3w-code"));
    EXPECT_FALSE(cams.slot(0).stream.isServing());
    f.station->remote().runCommand("N3w-code;REMOTE_VIEW;");
    const int again = cams.slot(0).stream.serverPort();
    EXPECT_EQ(snapshotStatus(again, kCode), QByteArray("HTTP/1.1 401 Unauthorized"));
    EXPECT_EQ(snapshotStatus(again, "N3w-code"), QByteArray("HTTP/1.1 200 OK"));
}

TEST_F(RemoteStation, StartUpRefusesAPortOutOfRange) {
    // 99999 lies outside the TCP port range, so start-up logs msg_invalid_tcp_port and the server
    // does not listen.
    start("CB_remote_tcp=True\r\nE_remote_tcp_port=99999\r\nE_auth_code=" + kCode + "\r\n");
    EXPECT_TRUE(f.texts().contains(f.msg("msg_invalid_tcp_port")));
    EXPECT_FALSE(f.station->remote().server().isListening());
    // A save with a usable port opens it; switching it off closes it.
    f.settings().setValue("E_remote_tcp_port", QString::number(tcpPort));
    // Each save reapplies the TCP settings at once and reports false when the port is out of
    // range.
    EXPECT_TRUE(f.station->remote().settingsSaved());
    EXPECT_TRUE(f.station->remote().server().isListening());
    EXPECT_EQ(f.station->remote().server().port(), tcpPort);
    f.settings().setValue("CB_remote_tcp", "False");
    EXPECT_TRUE(f.station->remote().settingsSaved());
    EXPECT_FALSE(f.station->remote().server().isListening());
    f.settings().setValue("CB_remote_tcp", "True");
    f.settings().setValue("E_remote_tcp_port", "99999");
    EXPECT_FALSE(f.station->remote().settingsSaved()) << "the save's caller shows msg_invalid_tcp_port";
}

TEST_F(RemoteStation, WithoutACodeNoStreamServes) {
    // An empty code logs log_stream_no_code at start. REMOTE_VIEW with the empty code serves no
    // stream, and over TCP the same text is refused with error 1 and msg_login_fail.
    start(QStringLiteral("CB_remote_tcp=True\r\nE_remote_tcp_port=%1\r\nE_auth_code=\r\n").arg(tcpPort));
    EXPECT_TRUE(f.texts().contains(f.msg("log_stream_no_code")));
    f.station->remote().runCommand(";REMOTE_VIEW;");
    for (int n = 0; n < CameraSlots::kCount; ++n) EXPECT_FALSE(f.cameras().slot(n).stream.isServing()) << n;
    const QByteArray refusal = ("ERR 1: " + f.msg("msg_login_fail")).toUtf8();
    EXPECT_EQ(overTcp(";REMOTE_VIEW;", refusal.size()), refusal);
}

TEST_F(RemoteStation, MailControlAlonePreparesTheStreams) {
    // Mail control without the TCP server still prepares every stream with the code and starts the
    // poll timer.
    start(QStringLiteral("CB_pop_enable=True\r\nE_pop=mail.invalid\r\nE_auth_code=%1\r\n").arg(kCode));
    EXPECT_TRUE(f.texts().contains(f.msg("log_remote_email_on") + "mail.invalid"));
    EXPECT_FALSE(f.station->remote().server().isListening());
    EXPECT_GE(f.cameras().slot(0).stream.serverPort(), 10000);
    EXPECT_EQ(f.cameras().slot(0).stream.serverPassword(), kCode);
    EXPECT_TRUE(f.station->remote().mail().pollTimer.isActive());
}

// End to end: the command mail is obeyed, and the reply leaves through the mail sender.
TEST_F(RemoteStation, CommandMailStartsARecordingAndMailsTheReply) {
    // A local POP3 server holds one command mail from the owner, and a local SMTP server stores
    // what it receives in a temporary folder. Both ports go into the system settings, with the
    // owner as the reply address.
    testing::DovecotServer pop;
    ASSERT_TRUE(pop.why.isEmpty()) << pop.why.toStdString();
    pop.deliver(1, ("From: owner@example.org\r\nSubject: " + kCode + ";REC_START[0];\r\n").toUtf8());
    QTemporaryDir received;
    testing::NetServer smtp;
    ASSERT_TRUE(smtp.start({QStringLiteral("smtp"), received.path()}));
    start(QStringLiteral("CB_pop_enable=True\r\nE_pop=127.0.0.1\r\nE_pop_port=%1\r\nE_pop_user=station\r\n"
                         "E_pop_pass=%2\r\nE_auth_code=%3\r\nE_smtp=127.0.0.1\r\nE_smtp_port=%4\r\n"
                         "E_mail_from=station@cam.example.org\r\nE_mail_to=owner@example.org\r\n")
              .arg(pop.port)
              .arg(pop.password, kCode)
              .arg(smtp.port));
    int error = -1;
    QObject::connect(&f.station->remote().mail(), &MailCommands::checkFinished, [&](int e) { error = e; });
    // pollTick runs the check at once instead of waiting for the timer. The mail must start
    // recording on camera 0, log the command without the code, leave one COMMAND OK line in
    // feedback.cmd and be deleted from the server.
    f.station->remote().mail().pollTick();  // the minute's tick, now
    ASSERT_TRUE(waitUntil([&] { return error != -1; }, 20000));
    EXPECT_EQ(error, 0);
    EXPECT_TRUE(f.cameras().slot(0).recording());
    EXPECT_TRUE(f.texts().contains(f.msg("log_ext_cmd") + "REC_START[0]"));
    QFile feedback(f.folders().emailCache() + "feedback.cmd");
    ASSERT_TRUE(feedback.open(QIODevice::ReadOnly));
    EXPECT_EQ(feedback.readAll(), QByteArray("COMMAND OK: REC_START[0]\n\r\n"));
    feedback.close();
    EXPECT_TRUE(pop.mails().isEmpty()) << "the command mail is deleted";
    // Waits until the recording file holds data before the reply is sent.
    ASSERT_TRUE(waitUntil([&] { return QFileInfo(f.cameras().slot(0).capture().capFilename()).size() > 0; }, 10000));

    // sendMail hands the waiting reply to the SMTP server. The test waits for a mail addressed
    // only to the owner that holds the COMMAND OK line, and then for feedback.cmd to be removed.
    f.station->mail().sendMail();  // the mail timer's tick, now
    ASSERT_TRUE(waitUntil([&] { return !testing::receivedMails(received.path()).isEmpty(); }, 20000));
    const testing::ReceivedMail reply = testing::receivedMails(received.path()).first();
    EXPECT_EQ(reply.envelopeTo, QStringList{QStringLiteral("owner@example.org")});
    EXPECT_TRUE(reply.body().contains(QStringLiteral("COMMAND OK: REC_START[0]"))) << reply.body().toStdString();
    EXPECT_TRUE(waitUntil([&] { return !QFile::exists(f.folders().emailCache() + "feedback.cmd"); }, 5000))
        << "the reply leaves the outbox once the server has it";
}

}  // namespace
}  // namespace vc
