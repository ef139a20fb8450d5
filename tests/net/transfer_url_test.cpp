/*
 * Checks the pure request helpers. transferUrl builds the curl URL from a TransferRequest,
 * choosing the scheme from kind and port, and returns an empty result for any host that could
 * redirect the request. ftpLoginName adds the server to the FTP user name when a proxy is set.
 * mailHeaders and encodedWord produce the mail headers. requestOf turns a table row into a
 * request, so each URL case fits on one line.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QTimeZone>

#include "net/mail_headers.h"
#include "net/transfer_url.h"

using vc::TransferRequest;

namespace {

// remoteOrHelo fills both the HELO name and the remote file name, and only the one the kind uses
// may appear in the URL; proxy is host:port or empty, and an empty url means transferUrl must
// refuse.
struct UrlCase {
    const char *name;
    TransferRequest::Kind kind;
    const char *host;
    int port;
    const char *remoteOrHelo;
    const char *proxy;
    const char *url;
};

TransferRequest requestOf(const UrlCase &c) {
    TransferRequest r;
    r.kind = c.kind;
    r.server.host = QString::fromUtf8(c.host);
    r.server.port = c.port;
    r.mail.heloName = QString::fromUtf8(c.remoteOrHelo);
    r.remoteName = QString::fromUtf8(c.remoteOrHelo);
    const QString proxy = QString::fromUtf8(c.proxy);
    // The text splits at its first colon into host and port, so a row ending in :2121 gives proxy
    // port 2121.
    if (!proxy.isEmpty()) {
        r.proxyHost = proxy.section(u':', 0, 0);
        r.proxyPort = proxy.section(u':', 1).toInt();
    }
    return r;
}

}  // namespace

// The scheme follows the port (implicit TLS on 465, 995, 990); a host that could steer the
// request elsewhere gives no URL at all.
TEST(TransferUrl, SchemesPortsAndHostsThatCannotSteerTheRequest) {
    using K = TransferRequest::Kind;
    // Port 0 on the first row must give 25. The proxy row expects the proxy's host and port with
    // the server's path. A remote name keeps its leading slash after the path separator, which
    // gives a double slash, and its space becomes %20.
    const UrlCase cases[] = {
        {"smtp default port", K::SendMail, "mail.example.org", 0, "cam.example.org", "", "smtp://mail.example.org:25/cam.example.org"},
        {"smtps on 465", K::SendMail, "mail.example.org", 465, "x", "", "smtps://mail.example.org:465/x"},
        {"submission stays smtp", K::SendMail, "mail.example.org", 587, "x", "", "smtp://mail.example.org:587/x"},
        {"pop3", K::PopLogin, "pop.example.org", 110, "", "", "pop3://pop.example.org:110/"},
        {"pop3s on 995", K::PopLogin, "pop.example.org", 995, "", "", "pop3s://pop.example.org:995/"},
        {"ftp absolute name", K::FtpUpload, "ftp.example.org", 21, "/video/V2 a.avi", "", "ftp://ftp.example.org:21//video/V2%20a.avi"},
        {"ftps on 990", K::FtpUpload, "ftp.example.org", 990, "/camera3.jpg", "", "ftps://ftp.example.org:990//camera3.jpg"},
        {"ftp through a proxy", K::FtpUpload, "ftp.example.org", 21, "/c.jpg", "proxy.lan:2121", "ftp://proxy.lan:2121//c.jpg"},
        {"ipv6 in brackets", K::FtpUpload, "::1", 21, "/c.jpg", "", "ftp://[::1]:21//c.jpg"},
        {"host with a path", K::FtpUpload, "evil.org/x", 21, "/c.jpg", "", ""},
        {"host with a login", K::SendMail, "user@evil.org", 25, "x", "", ""},
        {"host with a line break", K::SendMail, "a\r\nRCPT", 25, "x", "", ""},
        {"blank host", K::PopLogin, "  ", 110, "", "", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(vc::transferUrl(requestOf(c)), QByteArray(c.url)) << c.name;
}

// Without a proxy the login is the bare user; with one it gains @host, and :port once the port is
// 2121, while port 21 is left out.
TEST(TransferUrl, FtpProxyLoginNamesTheServer) {
    TransferRequest r;
    r.kind = TransferRequest::Kind::FtpUpload;
    r.server = {QStringLiteral("ftp.example.org"), 21, QStringLiteral("cam"), QStringLiteral("secret")};
    EXPECT_EQ(vc::ftpLoginName(r), QStringLiteral("cam"));
    r.proxyHost = QStringLiteral("proxy.lan");
    EXPECT_EQ(vc::ftpLoginName(r), QStringLiteral("cam@ftp.example.org"));
    r.server.port = 2121;
    EXPECT_EQ(vc::ftpLoginName(r), QStringLiteral("cam@ftp.example.org:2121"));
}

// Headers a server accepts: From with its address, To with commas, Date and Message-ID; a
// German subject as an encoded word; line breaks in a setting add no header.
TEST(MailHeaders, CarryAddressesDateAndIdAndNoInjectedLines) {
    vc::MailContent m;
    m.fromAddress = QStringLiteral("station@cam.example.org");
    m.fromName = QStringLiteral("Vigilcore Surveillance");
    // The second recipient carries a CRLF and a Bcc line. The expected To header shows the line
    // break removed, so the text stays inside To and the header count stays at five.
    m.recipients = {QStringLiteral("a@x.test"), QStringLiteral("b@y.test\r\nBcc: spy@evil.test")};
    m.subject = QStringLiteral("Bewegung erkannt: Tür");
    // A zone offset of 7200 seconds must appear as +0200 in the Date header.
    const QDateTime at(QDate(2005, 7, 12), QTime(14, 30, 15), QTimeZone(7200));
    const QList<QByteArray> h = vc::mailHeaders(m, at);
    ASSERT_EQ(h.size(), 5);
    EXPECT_EQ(h[0], QByteArray("Date: Tue, 12 Jul 2005 14:30:15 +0200"));
    EXPECT_EQ(h[1], QByteArray("From: Vigilcore Surveillance <station@cam.example.org>"));
    EXPECT_EQ(h[2], QByteArray("To: a@x.test, b@y.testBcc: spy@evil.test"));
    EXPECT_EQ(h[3], "Subject: " + vc::encodedWord(m.subject));
    EXPECT_TRUE(vc::encodedWord(m.subject).startsWith("=?UTF-8?B?"));
    // Drops the 10-character =?UTF-8?B? prefix and the 2-character ?= suffix, then decodes the
    // rest back to the subject's UTF-8 bytes.
    EXPECT_EQ(QByteArray::fromBase64(vc::encodedWord(m.subject).mid(10).chopped(2)), m.subject.toUtf8());
    EXPECT_TRUE(h[4].startsWith("Message-ID: <") && h[4].endsWith("@cam.example.org>")) << h[4].constData();
    // No header may hold a bare CR or LF that could start a header of its own.
    for (const QByteArray &line : h) EXPECT_FALSE(line.contains('\n') || line.contains('\r'));
}
