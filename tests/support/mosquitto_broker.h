#pragma once
// A real Mosquitto broker for a test, on 127.0.0.1 with a throw-away configuration: one plain
// listener and one TLS listener (a certificate openssl makes for the test, valid for
// 127.0.0.1), a password file and an ACL file built from the users the test names. It can be
// stopped and started again on the same ports, keeping its sessions and retained messages
// (persistence in the test's folder); it ends with the test.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <pwd.h>
#include <unistd.h>

#include "support/free_port.h"
#include "support/wait.h"

namespace vc::testing {

struct BrokerUser {
    QString name;
    QString password;
    QStringList acl;  // ACL lines for this user, e.g. "topic readwrite station/#"
};

class MosquittoBroker {
public:
    explicit MosquittoBroker(const QList<BrokerUser> &users) {
        plainPort = freeTcpPort();
        tlsPort = freeTcpPort();
        caFile = dir.filePath("cert.pem");
        run("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=127.0.0.1",
                        "-addext", "subjectAltName=IP:127.0.0.1,DNS:localhost", "-keyout", dir.filePath("key.pem"),
                        "-out", caFile});
        write("passwd", {});
        QString acl;
        for (const BrokerUser &u : users) {
            run("mosquitto_passwd", {"-b", dir.filePath("passwd"), u.name, u.password});
            acl += "user " + u.name + "\n" + u.acl.join('\n') + "\n\n";
        }
        write("acl", acl.toUtf8());
        const QString runAs = QString::fromLocal8Bit(getpwuid(getuid())->pw_name);
        write("mosquitto.conf", QStringLiteral("user %1\nper_listener_settings false\nallow_anonymous false\n"
                                               "password_file %2\nacl_file %3\npersistence true\npersistence_location %9/\n"
                                               "log_dest file %4\nlog_type all\n"
                                               "listener %5 127.0.0.1\nlistener %6 127.0.0.1\ncertfile %7\nkeyfile %8\n")
                                    .arg(runAs, dir.filePath("passwd"), dir.filePath("acl"), dir.filePath("broker.log"))
                                    .arg(plainPort)
                                    .arg(tlsPort)
                                    .arg(caFile, dir.filePath("key.pem"), dir.path())
                                    .toUtf8());
    }
    ~MosquittoBroker() { stop(); }

    bool start() {
        process.start("mosquitto", {"-c", dir.filePath("mosquitto.conf")});
        if (!process.waitForStarted(5000)) return false;
        return waitUntil(
            [this] {
                QTcpSocket s;
                s.connectToHost("127.0.0.1", plainPort);
                return s.waitForConnected(100);
            },
            10000);
    }
    void stop() {
        if (process.state() == QProcess::NotRunning) return;
        process.terminate();
        process.waitForFinished(5000);
    }
    QString log() const {
        QFile f(dir.filePath("broker.log"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    QTemporaryDir dir;
    quint16 plainPort = 0, tlsPort = 0;
    QString caFile;
    QProcess process;

private:
    // A tool's output is kept out of the test's; a failure shows in what the broker says.
    static void run(const QString &program, const QStringList &arguments) {
        QProcess p;
        p.start(program, arguments);
        p.waitForFinished(30000);
    }
    void write(const char *name, const QByteArray &text) {
        QFile f(dir.filePath(QLatin1String(name)));
        if (f.open(QIODevice::WriteOnly)) f.write(text);
    }
};

}  // namespace vc::testing
