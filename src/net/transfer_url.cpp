/*
 * Builds the libcurl URL and the FTP login name of a request. transferUrl maps the request kind to
 * a protocol and passes the host through urlHost. It picks the scheme from whether the port is the
 * implicit-TLS one, then appends the HELO name for SMTP or the remote path for FTP. Through an FTP
 * proxy the proxy's host and port go into the URL, and ftpLoginName names the real server instead.
 */
#include "net/transfer_url.h"

#include <QUrl>

namespace vc {

int defaultPort(Protocol protocol) {
    switch (protocol) {
    case Protocol::Smtp: return 25;
    case Protocol::Pop3: return 110;
    case Protocol::Ftp: return 21;
    }
    // Reached only for a value outside the enum's members.
    return 0;
}

bool implicitTlsPort(Protocol protocol, int port) {
    switch (protocol) {
    case Protocol::Smtp: return port == 465;
    case Protocol::Pop3: return port == 995;
    case Protocol::Ftp: return port == 990;
    }
    return false;
}

QString urlHost(const QString &host) {
    const QString h = host.trimmed();
    if (h.isEmpty()) return QString();
    for (const QChar c : h) {
        if (c.unicode() <= 0x20 || c.unicode() == 0x7f) return QString();
        // These would end the host part or start a user, path, query, fragment or escape.
        if (QStringLiteral("/@?#\\[]%").contains(c)) return QString();
    }
    // Any colon is taken as an IPv6 address: "::1" becomes "[::1]".
    if (h.contains(u':')) return u'[' + h + u']';  // an IPv6 address
    return h;
}

namespace {

Protocol protocolOf(TransferRequest::Kind kind) {
    switch (kind) {
    case TransferRequest::Kind::SendMail: return Protocol::Smtp;
    case TransferRequest::Kind::PopLogin: return Protocol::Pop3;
    case TransferRequest::Kind::FtpUpload: return Protocol::Ftp;
    }
    return Protocol::Smtp;
}

QString scheme(Protocol protocol, bool implicitTls) {
    switch (protocol) {
    case Protocol::Smtp: return implicitTls ? QStringLiteral("smtps") : QStringLiteral("smtp");
    case Protocol::Pop3: return implicitTls ? QStringLiteral("pop3s") : QStringLiteral("pop3");
    case Protocol::Ftp: return implicitTls ? QStringLiteral("ftps") : QStringLiteral("ftp");
    }
    return QString();
}

bool throughProxy(const TransferRequest &r) {
    return r.kind == TransferRequest::Kind::FtpUpload && !r.proxyHost.trimmed().isEmpty();
}

}  // namespace

QByteArray transferUrl(const TransferRequest &r) {
    const Protocol protocol = protocolOf(r.kind);
    const bool proxy = throughProxy(r);
    const QString host = urlHost(proxy ? r.proxyHost : r.server.host);
    if (host.isEmpty()) return QByteArray();
    int port = proxy ? r.proxyPort : r.server.port;
    if (port <= 0 || port > 65535) port = defaultPort(protocol);
    QByteArray url = scheme(protocol, implicitTlsPort(protocol, port)).toLatin1() + "://" + host.toUtf8() + ':' +
                     QByteArray::number(port) + '/';
    switch (protocol) {
    case Protocol::Smtp: url += QUrl::toPercentEncoding(r.mail.heloName); break;
    case Protocol::Pop3: break;
    case Protocol::Ftp: url += QUrl::toPercentEncoding(r.remoteName, "/"); break;
    }
    return url;
}

QString ftpLoginName(const TransferRequest &r) {
    if (!throughProxy(r)) return r.server.user;
    // Names the server's port, not the proxy's, and leaves 21 out: user "u", host "h", port 2121
    // gives "u@h:2121".
    const int port = r.server.port > 0 ? r.server.port : 21;
    return r.server.user + u'@' + r.server.host.trimmed() + (port == 21 ? QString() : u':' + QString::number(port));
}

}  // namespace vc
