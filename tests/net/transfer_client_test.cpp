/*
 * Drives TransferClient against local test servers started through NetServer (SMTP, FTP, and a
 * server that stalls or refuses) and a POP3 server fixture, covering delivery, refused logins, TLS
 * certificate checks, connection reuse, deadlines and the one-request-at-a-time rule. The fixture
 * connects the client's requestDone and replyLine signals once in SetUp, so each test sees the
 * latest result and the reply lines gathered since it last cleared them. run() starts a request
 * and turns the event loop through waitUntil until a result arrives, counting 20 ms timer ticks
 * meanwhile. mail() and upload() build base requests that each case then adjusts.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <curl/curl.h>
#include <optional>

#include "net/transfer_client.h"
#include "support/dovecot_server.h"
#include "support/net_servers.h"
#include "support/wait.h"

using vc::TransferClient;
using vc::TransferRequest;
using vc::TransferResult;
using vc::TransferStage;
using vc::testing::NetServer;
using vc::testing::waitUntil;

namespace {

class TransferClientTest : public ::testing::Test {
protected:
    // Fails before any case runs if the temporary folder or the test certificate cannot be made;
    // the certificate and key files live in dir and are handed to TLS servers after --tls.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(cert.make(dir.path()));
        // Every finished request overwrites result; run() resets it before starting, so
        // has_value() marks the end of the current request only.
        QObject::connect(&client, &TransferClient::requestDone, [this](const TransferResult &r) { result = r; });
        // lines keeps growing across requests until a test clears it, so tests that inspect the
        // greeting clear it just before the request they check.
        QObject::connect(&client, &TransferClient::replyLine, [this](const QString &l) { lines << l; });
    }
    // Runs the request; the main thread keeps turning meanwhile and counts its timer ticks.
    TransferResult run(const TransferRequest &r, int waitMs = 15000) {
        // Reset before start() so a result left over from an earlier request cannot end the wait
        // at once.
        result.reset();
        ticks = 0;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [this] { ++ticks; });
        // The ticker only fires while the main event loop is processed; a 2 s deadline gives room
        // for about 100 ticks, and the stall test demands more than 20.
        ticker.start(20);
        EXPECT_TRUE(client.start(r));
        EXPECT_TRUE(client.busy());
        EXPECT_TRUE(waitUntil([this] { return result.has_value(); }, waitMs));
        // If the wait gives up, a default TransferResult comes back, so the caller's expectations
        // fail instead of reading an empty optional.
        return result.value_or(TransferResult{});
    }
    // A plain SMTP request with one recipient and a body holding non-ASCII letters and a CRLF
    // ending; login is off until a case turns it on, and the 2 s deadline bounds the stall tests.
    TransferRequest mail(quint16 port) {
        TransferRequest r;
        r.kind = TransferRequest::Kind::SendMail;
        r.server = {QStringLiteral("127.0.0.1"), port, QStringLiteral("cam"), QStringLiteral("s3cret")};
        r.login = false;
        r.mail.fromAddress = QStringLiteral("station@cam.example.org");
        r.mail.fromName = QStringLiteral("Vigilcore Surveillance");
        r.mail.recipients = {QStringLiteral("a@x.test")};
        r.mail.subject = QStringLiteral("test");
        r.mail.body = QStringLiteral("Grüße\r\n");
        r.mail.heloName = QStringLiteral("cam.example.org");
        r.deadlineSeconds = 2;
        return r;
    }
    // Writes a fresh 300000-byte file into dir on each call and asks for it to be stored as
    // /clip.avi; the upload test checks that exact size on the server side.
    TransferRequest upload(quint16 port, const QString &password = QStringLiteral("s3cret")) {
        const QString local = dir.filePath(QStringLiteral("clip.avi"));
        QFile f(local);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(300000, 'v'));
        f.close();
        TransferRequest r;
        r.kind = TransferRequest::Kind::FtpUpload;
        r.server = {QStringLiteral("127.0.0.1"), port, QStringLiteral("cam"), password};
        r.localFile = local;
        r.remoteName = QStringLiteral("/clip.avi");
        r.deadlineSeconds = 2;
        return r;
    }
    QString mailFolder() {
        const QString f = dir.filePath(QStringLiteral("mails"));
        QDir().mkpath(f);
        return f;
    }
    // mkpath leaves an existing folder alone, so a second call returns the same folder the server
    // was started on.
    QString ftpRoot() {
        const QString f = dir.filePath(QStringLiteral("ftproot"));
        QDir().mkpath(f);
        return f;
    }

    QTemporaryDir dir;
    vc::testing::TestCertificate cert;
    TransferClient client{"test-transfer"};
    // Empty while a request is pending; filled by the requestDone handler.
    std::optional<TransferResult> result;
    QStringList lines;
    // Timer ticks seen during the latest run().
    int ticks = 0;
};

}  // namespace

// Mail over plain SMTP, with AUTH, and over STARTTLS with the server's own certificate:
// what the server took, and what a refused login or an unvouched certificate gives.
TEST_F(TransferClientTest, MailIsDeliveredPlainWithLoginAndOverStartTls) {
    // Each row gives the server options (auth, tls), the client's password and whether it accepts
    // a self-signed certificate, and the expected outcome. A wrong password expects 535 at Login;
    // an unaccepted certificate expects curl's peer-verification error at Greeting.
    struct Case {
        const char *name;
        bool auth, tls, acceptSelfSigned;
        const char *password;
        bool delivered;
        int code;
        TransferStage stage;
    } cases[] = {
        {"plain", false, false, false, "s3cret", true, 0, TransferStage::Done},
        {"with login", true, false, false, "s3cret", true, 0, TransferStage::Done},
        {"wrong password", true, false, false, "wrong", false, 535, TransferStage::Login},
        {"starttls, own certificate accepted", true, true, true, "s3cret", true, 0, TransferStage::Done},
        {"starttls, certificate not vouched for", false, true, false, "s3cret", false, CURLE_PEER_FAILED_VERIFICATION,
         TransferStage::Greeting},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own mail folder and server, so receivedMails sees only this case's
        // message.
        QTemporaryDir mails;
        NetServer smtp;
        QStringList args{QStringLiteral("smtp"), mails.path()};
        if (c.auth) args << QStringLiteral("--auth") << QStringLiteral("cam:s3cret");
        if (c.tls) args << QStringLiteral("--tls") << cert.cert << cert.key;
        ASSERT_TRUE(smtp.start(args));
        TransferRequest r = mail(smtp.port);
        // login follows the server's --auth setting, so the plain case sends no AUTH.
        r.login = c.auth;
        r.server.password = QString::fromLatin1(c.password);
        r.server.acceptSelfSigned = c.acceptSelfSigned;
        // Cleared so that the first line checked below is this server's 220 greeting.
        lines.clear();
        const TransferResult got = run(r);
        EXPECT_EQ(got.ok(), c.delivered) << got.curlError.toStdString();
        EXPECT_EQ(got.errorCode(), c.code);
        EXPECT_EQ(got.stage, c.stage);
        const auto received = vc::testing::receivedMails(mails.path());
        // A refused case must leave no mail at all.
        ASSERT_EQ(received.size(), c.delivered ? 1 : 0);
        if (!c.delivered) continue;
        EXPECT_EQ(received[0].helo, QStringLiteral("cam.example.org"));
        // The body was sent with CRLF and comes back with a bare LF; its umlauts must survive as
        // UTF-8, which the charset parameter confirms.
        EXPECT_EQ(received[0].body(), QStringLiteral("Grüße\n"));
        EXPECT_EQ(received[0].parsed.value(QStringLiteral("charset")).toString(), QStringLiteral("utf-8"));
        EXPECT_FALSE(lines.isEmpty());
        EXPECT_TRUE(lines.first().startsWith(QStringLiteral("220"))) << lines.first().toStdString();
        // No reply line may echo the password.
        for (const QString &l : lines) EXPECT_FALSE(l.contains(QStringLiteral("s3cret")));
    }
}

// Uploads over plain FTP and over AUTH TLS (the server insists on TLS for both channels),
// a refused login, and an unvouched certificate.
TEST_F(TransferClientTest, FilesAreUploadedPlainAndOverAuthTls) {
    // A refused FTP login expects 530. stored decides whether the file must arrive with all 300000
    // bytes or not at all, since QFileInfo reports size 0 for a missing file.
    struct Case {
        const char *name;
        bool tls, acceptSelfSigned;
        const char *password;
        bool stored;
        int code;
    } cases[] = {
        {"plain", false, false, "s3cret", true, 0},
        {"auth tls, own certificate accepted", true, true, "s3cret", true, 0},
        {"login refused", false, false, "wrong", false, 530},
        {"auth tls, certificate not vouched for", true, false, "s3cret", false, CURLE_PEER_FAILED_VERIFICATION},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir root;
        NetServer ftp;
        // The server gets the account and its password; the client's password comes from the case.
        QStringList args{QStringLiteral("ftp"), root.path(), QStringLiteral("cam"), QStringLiteral("s3cret")};
        if (c.tls) args << QStringLiteral("--tls") << cert.cert << cert.key;
        ASSERT_TRUE(ftp.start(args));
        TransferRequest r = upload(ftp.port, QString::fromLatin1(c.password));
        r.server.acceptSelfSigned = c.acceptSelfSigned;
        const TransferResult got = run(r);
        EXPECT_EQ(got.ok(), c.stored) << got.curlError.toStdString();
        EXPECT_EQ(got.errorCode(), c.code);
        EXPECT_EQ(QFileInfo(root.filePath(QStringLiteral("clip.avi"))).size(), c.stored ? 300000 : 0);
    }
}

// The connection stays open between uploads: the second one greets no more.
TEST_F(TransferClientTest, TheFtpConnectionIsReused) {
    NetServer ftp;
    ASSERT_TRUE(ftp.start({QStringLiteral("ftp"), ftpRoot(), QStringLiteral("cam"), QStringLiteral("s3cret")}));
    // The first upload opens the connection and sees the greeting; lines is cleared afterwards, so
    // a 220 line during the second upload would mean a new connection.
    ASSERT_TRUE(run(upload(ftp.port)).ok());
    lines.clear();
    TransferRequest second = upload(ftp.port);
    second.remoteName = QStringLiteral("/again.avi");
    ASSERT_TRUE(run(second).ok());
    EXPECT_TRUE(lines.filter(QRegularExpression(QStringLiteral("^220 "))).isEmpty()) << lines.join(u'|').toStdString();
    // ftpRoot() returns the same folder the server stores into.
    EXPECT_TRUE(QFile::exists(ftpRoot() + QStringLiteral("/again.avi")));
}

// Servers that accept and then stall: each request ends at its deadline (2 s here), the
// main thread turning all the while, and a second request starts only after the first.
TEST_F(TransferClientTest, AStalledServerEndsAtTheDeadlineWithoutHoldingTheMainThread) {
    // mode picks how the quiet server stalls, and stage is where the client must report the
    // timeout. FTP rows start from upload() for its file; the other rows start from mail() and
    // change only kind.
    struct Case {
        const char *mode;
        TransferRequest::Kind kind;
        TransferStage stage;
    } cases[] = {
        {"silent", TransferRequest::Kind::SendMail, TransferStage::Connect},
        {"partial", TransferRequest::Kind::SendMail, TransferStage::Connect},
        {"starttls-stall", TransferRequest::Kind::SendMail, TransferStage::Greeting},
        {"silent", TransferRequest::Kind::FtpUpload, TransferStage::Connect},
        {"silent", TransferRequest::Kind::PopLogin, TransferStage::Connect},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mode);
        NetServer quiet;
        ASSERT_TRUE(quiet.start({QStringLiteral("quiet"), QString::fromLatin1(c.mode)}));
        TransferRequest r = c.kind == TransferRequest::Kind::FtpUpload ? upload(quiet.port) : mail(quiet.port);
        r.kind = c.kind;
        QElapsedTimer clock;
        clock.start();
        const TransferResult got = run(r);
        EXPECT_TRUE(got.timedOut) << got.curlError.toStdString();
        EXPECT_EQ(got.stage, c.stage);
        // Between 1.5 s and 10 s shows that the 2 s deadline ended the request, well before
        // run()'s 15 s wait.
        EXPECT_GE(clock.elapsed(), 1500);
        EXPECT_LT(clock.elapsed(), 10000);
        EXPECT_GT(ticks, 20) << "the main thread turned while the request waited";
    }
}

// A server that answers every command with 500: EHLO, then HELO, are refused.
TEST_F(TransferClientTest, AServerRefusingTheGreetingFailsAtHelo) {
    // Both EHLO and the HELO fallback get 500, so the failure is reported at Helo with that code.
    NetServer refusing;
    ASSERT_TRUE(refusing.start({QStringLiteral("quiet"), QStringLiteral("refuse-all")}));
    const TransferResult got = run(mail(refusing.port));
    EXPECT_FALSE(got.ok());
    EXPECT_EQ(got.replyCode, 500);
    EXPECT_EQ(got.stage, TransferStage::Helo);
}

// start() is called directly instead of through run(), so the second call happens while the first
// request still waits on a silent server and must be refused; the first ends at its 2 s deadline,
// within the 10 s wait.
TEST_F(TransferClientTest, OneRequestAtATime) {
    NetServer quiet;
    ASSERT_TRUE(quiet.start({QStringLiteral("quiet"), QStringLiteral("silent")}));
    ASSERT_TRUE(client.start(mail(quiet.port)));
    EXPECT_FALSE(client.start(mail(quiet.port))) << "a second request waits until the first has ended";
    ASSERT_TRUE(waitUntil([this] { return result.has_value(); }, 10000));
    EXPECT_FALSE(client.busy());
}

// A POP3 login against dovecot: accepted with the right password, refused with a wrong one.
TEST_F(TransferClientTest, PopLoginAgainstDovecot) {
    vc::testing::DovecotServer pop;
    // why holds the reason the POP3 server could not be brought up, and the test stops with it.
    ASSERT_TRUE(pop.why.isEmpty()) << pop.why.toStdString();
    TransferRequest r;
    r.kind = TransferRequest::Kind::PopLogin;
    r.server = {QStringLiteral("127.0.0.1"), pop.port, QStringLiteral("station"), pop.password};
    // A longer deadline than the 2 s the fake servers use.
    r.deadlineSeconds = 5;
    const TransferResult good = run(r);
    EXPECT_TRUE(good.ok()) << good.curlError.toStdString();
    r.server.password = QStringLiteral("wrong");
    const TransferResult bad = run(r);
    // A wrong password maps to curl's login-denied code, attributed to the Login stage.
    EXPECT_EQ(bad.curlCode, CURLE_LOGIN_DENIED);
    EXPECT_EQ(bad.stage, TransferStage::Login);
    // The server's log confirms that the login attempt reached it under the configured user.
    EXPECT_TRUE(waitUntil([&] { return pop.log().contains(QStringLiteral("Login: user=<station>")); }));
}
