#pragma once
// Real servers on 127.0.0.1 for the transfer tests: aiosmtpd, pyftpdlib and sockets that
// never answer (net_servers.py), dovecot as a POP3 server, and a certificate for 127.0.0.1
// made for the test with openssl.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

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

// Dovecot serving POP3 on 127.0.0.1 for one account, run in the foreground from a
// configuration in a folder of its own; it logs every login to dir/dovecot.log.
class DovecotPop3 {
public:
    ~DovecotPop3() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.terminate();
        if (!process_.waitForFinished(3000)) process_.kill();
        process_.waitForFinished();
    }
    bool start(const QString &user, const QString &password) {
        // Dovecot's own users must reach the folder: a folder of its own, open to them.
        const QString dir = home_.path();
        dir_ = dir;
        port = freeTcpPort();
        for (const char *sub : {"run", "state", "mail"}) QDir(dir).mkpath(QLatin1String(sub));
        // The login and mail processes run as dovecot's own users, never as root.
        const auto open = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                          QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
        QFile::setPermissions(dir, open);
        QFile::setPermissions(dir + QStringLiteral("/mail"), open | QFile::WriteGroup | QFile::WriteOther);
        QFile passwd(dir + QStringLiteral("/passwd"));
        if (!passwd.open(QIODevice::WriteOnly)) return false;
        passwd.write((user + QStringLiteral(":{PLAIN}") + password + QStringLiteral("\n")).toUtf8());
        passwd.close();
        QFile::setPermissions(passwd.fileName(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        QFile conf(dir + QStringLiteral("/dovecot.conf"));
        if (!conf.open(QIODevice::WriteOnly)) return false;
        conf.write(QStringLiteral("base_dir = %1/run\n"
                                  "state_dir = %1/state\n"
                                  "log_path = %1/dovecot.log\n"
                                  "info_log_path = %1/dovecot.log\n"
                                  "protocols = pop3\n"
                                  "listen = 127.0.0.1\n"
                                  "ssl = no\n"
                                  "auth_mechanisms = plain login\n"
                                  "disable_plaintext_auth = no\n"
                                  "auth_verbose = yes\n"
                                  "auth_failure_delay = 0\n"
                                  "first_valid_uid = 1\n"
                                  "mail_location = maildir:%1/mail/%u\n"
                                  "pop3_uidl_format = %08Xu%08Xv\n"
                                  "passdb {\n  driver = passwd-file\n  args = %1/passwd\n}\n"
                                  "userdb {\n  driver = static\n  args = uid=dovecot gid=dovecot home=%1/mail/%u\n}\n"
                                  "service pop3-login {\n  inet_listener pop3 {\n    port = %2\n  }\n"
                                  "  inet_listener pop3s {\n    port = 0\n  }\n}\n"
                                  )
                       .arg(dir)
                       .arg(port)
                       .toUtf8());
        conf.close();
        QFile::setPermissions(conf.fileName(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        process_.setProcessChannelMode(QProcess::ForwardedChannels);
        process_.start(QStringLiteral("/usr/sbin/dovecot"), {QStringLiteral("-F"), QStringLiteral("-c"), conf.fileName()});
        if (!process_.waitForStarted()) return false;
        // Listening once a connection is taken.
        for (int i = 0; i < 100; ++i) {
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, port);
            if (probe.waitForConnected(100)) return true;
            if (process_.state() == QProcess::NotRunning) return false;
            QThread::msleep(50);
        }
        return false;
    }
    QString logText() const {
        QFile f(dir_ + QStringLiteral("/dovecot.log"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    quint16 port = 0;

private:
    QTemporaryDir home_{QStringLiteral("/tmp/vigilcore-pop3-XXXXXX")};
    QString dir_;
    QProcess process_;
};

}  // namespace vc::testing
