#pragma once
// Real servers on 127.0.0.1 for the transfer tests: aiosmtpd, pyftpdlib and sockets that
// never answer (net_servers.py), and a certificate for 127.0.0.1
// made for the test with openssl.
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include "support/mjpeg_server.h"

namespace vc::testing {

class NetServer {
public:
    ~NetServer() { stop(); }
    // Starts net_servers.py with `args` ("smtp", "ftp" or "quiet" first, the port second
    // is filled in); true once it listens.
    bool start(const QStringList &args) {
        port = freeTcpPort();
        QStringList all{QStringLiteral(VIGILCORE_SOURCE_DIR "/tests/support/net_servers.py"), args.value(0),
                        QString::number(port)};
        all += args.mid(1);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QStringLiteral("/usr/bin/python3"), all);
        return waitForLine("ready");
    }
    void stop() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.kill();
        process_.waitForFinished();
    }
    quint16 port = 0;

protected:
    bool waitForLine(const QByteArray &line) {
        for (int i = 0; i < 200; ++i) {
            if (process_.canReadLine() && process_.readLine().trimmed() == line) return true;
            if (process_.state() == QProcess::NotRunning) return false;
            process_.waitForReadyRead(50);
        }
        return false;
    }
    QProcess process_;
};

// A mail the test SMTP server accepted, as the server saw it and as a mail reader reads it.
struct ReceivedMail {
    QString helo, envelopeFrom;
    bool authenticated = false;
    QStringList envelopeTo;
    QJsonObject parsed;  // From, To, Subject, Date, Message-ID, body, charset, attachments
    QString header(const char *name) const { return parsed.value(QLatin1String(name)).toString(); }
    QString body() const { return parsed.value(QStringLiteral("body")).toString(); }
    QStringList attachmentNames() const { return parsed.value(QStringLiteral("attachments")).toObject().keys(); }
    QByteArray attachment(const QString &name) const {
        return QByteArray::fromBase64(parsed.value(QStringLiteral("attachments")).toObject().value(name).toString().toLatin1());
    }
};

// The mails the test SMTP server kept in `folder`, in the order they arrived.
inline QList<ReceivedMail> receivedMails(const QString &folder) {
    QList<ReceivedMail> out;
    for (int n = 1; QFile::exists(folder + QStringLiteral("/%1.eml").arg(n)); ++n) {
        ReceivedMail m;
        QFile json(folder + QStringLiteral("/%1.json").arg(n));
        if (json.open(QIODevice::ReadOnly)) {
            const QJsonObject o = QJsonDocument::fromJson(json.readAll()).object();
            m.helo = o.value(QStringLiteral("helo")).toString();
            m.envelopeFrom = o.value(QStringLiteral("from")).toString();
            m.authenticated = o.value(QStringLiteral("authenticated")).toBool();
            for (const auto &v : o.value(QStringLiteral("to")).toArray()) m.envelopeTo << v.toString();
        }
        QProcess parse;
        parse.start(QStringLiteral("/usr/bin/python3"),
                    {QStringLiteral(VIGILCORE_SOURCE_DIR "/tests/support/net_servers.py"), QStringLiteral("parse"),
                     folder + QStringLiteral("/%1.eml").arg(n)});
        parse.waitForFinished();
        m.parsed = QJsonDocument::fromJson(parse.readAllStandardOutput()).object();
        out << m;
    }
    return out;
}

// A self-signed certificate for 127.0.0.1 and localhost, made in `dir`.
struct TestCertificate {
    QString cert, key;
    bool make(const QString &dir) {
        cert = dir + QStringLiteral("/cert.pem");
        key = dir + QStringLiteral("/key.pem");
        return QProcess::execute(QStringLiteral("openssl"),
                                 {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                                  QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-keyout"), key,
                                  QStringLiteral("-out"), cert, QStringLiteral("-days"), QStringLiteral("1"),
                                  QStringLiteral("-subj"), QStringLiteral("/CN=localhost"), QStringLiteral("-addext"),
                                  QStringLiteral("subjectAltName=IP:127.0.0.1,DNS:localhost")}) == 0;
    }
};

}  // namespace vc::testing
