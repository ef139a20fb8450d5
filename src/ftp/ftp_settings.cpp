/*
 * Builds FTP transfer requests and remote names from the system settings, turns a failed transfer
 * into a log line, and reads the session's proxy from the environment. ftpFailureLine rebuilds a
 * request only to learn where the upload was going.
 */
#include "ftp/ftp_settings.h"

#include <QUrl>

#include "net/transfer_failure.h"
#include "settings/interface_texts.h"
#include "settings/system_settings.h"

namespace vc {

TransferRequest ftpUploadRequest(const SystemSettings &s, int deadlineSeconds) {
    TransferRequest r;
    r.kind = TransferRequest::Kind::FtpUpload;
    r.server = {s.get(keys::FtpServer).trimmed(), s.get(keys::FtpPort),
                s.get(keys::FtpUser), s.get(keys::FtpPassword),
                s.get(keys::FtpSelfSigned)};
    r.passive = s.get(keys::FtpPassive);
    // The proxy fields stay empty unless the proxy switch is on; ftpFailureLine relies on an empty
    // host to name the server instead.
    if (s.get(keys::UseProxy)) {
        r.proxyHost = s.get(keys::ProxyHost).trimmed();
        r.proxyPort = s.get(keys::ProxyPort);
    }
    r.deadlineSeconds = deadlineSeconds;
    return r;
}

QString ftpFolder(const SystemSettings &s) {
    const QString folder = s.get(keys::FtpFolder).trimmed();
    if (folder.isEmpty()) return QStringLiteral("/");
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

QString ftpRemoteName(const QString &folder, const QString &localName, const QDateTime &uploadTime) {
    QString name = localName;
    if (name.endsWith(QLatin1String(".jpg"), Qt::CaseInsensitive)) {
        const qsizetype at = name.indexOf(QLatin1String("TIMECODE"), 0, Qt::CaseInsensitive);
        // 8 is the length of "TIMECODE", and only its first match is replaced:
        // "camera3_TIMECODE.jpg" becomes "camera3_" followed by the upload time as yyMMdd_HHmmss,
        // then ".jpg".
        if (at >= 0) name.replace(at, 8, uploadTime.toString(QStringLiteral("yyMMdd_HHmmss")));
    }
    return folder + name;
}

int ftpErrorCode(const TransferResult &result) { return result.timedOut ? 426 : result.errorCode(); }

QString ftpFailureLine(const InterfaceTexts &texts, const SystemSettings &settings, const TransferResult &result) {
    // A deadline of 0 is enough here: the request is built only to read the server and proxy back.
    const TransferRequest r = ftpUploadRequest(settings, 0);
    ServerAccount where = r.server;
    if (!r.proxyHost.isEmpty()) {
        where.host = r.proxyHost;
        where.port = r.proxyPort;
    }
    return failureLine(transferFailureText(texts, result, Protocol::Ftp, where),
                       texts.msg(QStringLiteral("log_ftp_err")) + QString::number(ftpErrorCode(result)));
}

ProxySetting proxySetting() {
    QString text = qEnvironmentVariable("ftp_proxy");
    if (text.isEmpty()) text = qEnvironmentVariable("http_proxy");
    text = text.trimmed();
    if (text.isEmpty()) return {};
    if (text.contains(QLatin1String("://"))) {
        const QUrl url(text);
        if (!url.isValid() || url.host().isEmpty()) return {};
        return {url.host(), url.port() > 0 ? QString::number(url.port()) : QString()};
    }
    const qsizetype colon = text.indexOf(u':');
    if (colon < 0) return {text, QString()};
    // With no scheme, the text before the first colon is the host and up to ten characters after
    // it are the port: "proxy:3128" gives "proxy" and "3128".
    return {text.left(colon), text.mid(colon + 1).left(10)};
}

}  // namespace vc
