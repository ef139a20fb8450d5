/*
 * Runs a real dovecot POP3 server for one test, set up entirely inside a temporary folder. The
 * constructor builds the maildir tree and opens its permissions, then picks the users dovecot runs
 * under (dovenull when the test runs as root). With `tls` it makes a certificate, then writes a
 * passwd file and a configuration, starts dovecot in the foreground and polls ready() until the
 * greeting arrives. Any step that fails stores a reason in `why` and returns early, so a test
 * checks that `why` is empty before using `port`. Mails are plain files that deliver() writes and
 * mails() reads back, and the destructor stops the process.
 */
#pragma once
// A POP3 server for tests: dovecot in the foreground on a free loopback port, with one
// mailbox (a maildir in a temporary folder) whose mails a test writes as files. With `tls`
// it offers STLS with a self-signed certificate made for the run.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <pwd.h>
#include <unistd.h>

#include "support/free_port.h"

namespace vc::testing {

class DovecotServer {
public:
    explicit DovecotServer(bool tls = false) {
        // Every user may read, write and enter the temporary folder, so dovecot's processes can
        // reach it even when they run under another user.
        QFile::setPermissions(dir.path(), QFileDevice::Permissions(0x7777));
        const QString root = dir.path();
        // A maildir needs new, cur and tmp. The base and state folders are the runtime folders the
        // configuration below points at.
        for (const char *sub : {"base", "state", "mail/station/Maildir/new", "mail/station/Maildir/cur",
                                "mail/station/Maildir/tmp"})
            QDir().mkpath(root + "/" + sub);
        // Each folder on the path to the mailbox is opened to all users, because mail access runs
        // as mailUid, which is not the test's user when the test runs as root.
        for (const char *sub : {"mail", "mail/station", "mail/station/Maildir", "mail/station/Maildir/new",
                                "mail/station/Maildir/cur", "mail/station/Maildir/tmp"})
            QFile::setPermissions(root + "/" + sub, QFileDevice::Permissions(0x7777));
        // As root, dovecot wants its login processes and the mail access under another user.
        uid_t mailUid = ::getuid();
        gid_t mailGid = ::getgid();
        QString loginUser = QString::fromLocal8Bit(::getpwuid(::getuid())->pw_name);
        // When not root, the mail ids and the login user stay the test's own. As root they become
        // dovenull's, and a system without that user ends construction with `why` set.
        if (::getuid() == 0) {
            const passwd *p = ::getpwnam("dovenull");
            if (!p) {
                why = "user dovenull missing";
                return;
            }
            mailUid = p->pw_uid;
            mailGid = p->pw_gid;
            loginUser = "dovenull";
        }
        // When not root, the test's own user name also serves as default_internal_user in the
        // configuration.
        const QString self = QString::fromLocal8Bit(::getpwuid(::getuid())->pw_name);
        // The port is chosen before the configuration is written, because the configuration names
        // it.
        port = freeTcpPort();
        QString ssl = QStringLiteral("ssl = no\n");
        if (tls) {
            // QProcess::execute returns the tool's exit code, or a negative value when openssl
            // cannot be run, so any nonzero result stops here.
            const int made = QProcess::execute("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout",
                                                           root + "/key.pem", "-out", root + "/cert.pem", "-days", "1",
                                                           "-subj", "/CN=localhost"});
            if (made != 0) {
                why = "openssl cannot make a certificate";
                return;
            }
            ssl = QStringLiteral("ssl = yes\nssl_cert = <%1/cert.pem\nssl_key = <%1/key.pem\n").arg(root);
        }
        // Only user "station" can log in, with the password stored in PLAIN form and the remaining
        // passwd-file fields left empty.
        write(root + "/passwd", "station:{PLAIN}" + password.toUtf8() + "::::::\n");
        // dovecot's own users read these, whatever the test process's umask.
        QFile::setPermissions(root + "/passwd", QFileDevice::Permissions(0x6444));
        // The placeholders stand for: %1 the root folder, %2 and %3 the mail uid and gid, %4 and
        // %5 the internal and login users (filled by one two-argument arg), %6 the port and %7 the
        // ssl lines. With %u set to "station", mail_location resolves to the Maildir created
        // above.
        const QString conf = QStringLiteral(
            "base_dir = %1/base\nstate_dir = %1/state\nlog_path = %1/dovecot.log\n"
            "protocols = pop3\nlisten = 127.0.0.1\n%7disable_plaintext_auth = no\n"
            "auth_mechanisms = plain login\nmail_location = maildir:%1/mail/%u/Maildir\n"
            "first_valid_uid = %2\ndefault_internal_user = %4\ndefault_login_user = %5\n"
            "service pop3-login {\n  inet_listener pop3 {\n    address = 127.0.0.1\n    port = %6\n  }\n  chroot =\n}\n"
            "service anvil {\n  chroot =\n}\n"
            "passdb {\n  driver = passwd-file\n  args = %1/passwd\n}\n"
            "userdb {\n  driver = static\n  args = uid=%2 gid=%3 home=%1/mail/%u\n}\n")
                                 .arg(root)
                                 .arg(mailUid)
                                 .arg(mailGid)
                                 .arg(::getuid() == 0 ? QStringLiteral("dovenull") : self, loginUser)
                                 .arg(port)
                                 .arg(ssl);
        write(root + "/dovecot.conf", conf.toUtf8());
        QFile::setPermissions(root + "/dovecot.conf", QFileDevice::Permissions(0x6444));
        process.setProcessChannelMode(QProcess::MergedChannels);
        // -F keeps dovecot in the foreground, so the QProcess tracks the server itself and the
        // destructor can stop it.
        process.start("dovecot", {"-F", "-c", root + "/dovecot.conf"});
        if (!process.waitForStarted(5000)) {
            why = "dovecot does not start";
            return;
        }
        // Up to 100 polls, each 50 ms apart on top of the connect and read waits, give dovecot
        // several seconds to answer.
        for (int i = 0; i < 100 && !ready(); ++i) QTest::qWait(50);
        // The reason carries dovecot's merged output and its log file, so a failed start shows
        // what dovecot said.
        if (!ready()) why = "dovecot does not answer: " + QString::fromUtf8(process.readAll()) + log();
    }
    // Terminates first, kills after five seconds without exit, then waits again so the process is
    // gone before the temporary folder is removed.
    ~DovecotServer() {
        process.terminate();
        if (!process.waitForFinished(5000)) process.kill();
        process.waitForFinished(2000);
    }

    // True only once a connection succeeds within 200 ms and the first bytes read within 500 ms
    // start with the POP3 "+OK" greeting.
    bool ready() {
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, port);
        if (!s.waitForConnected(200)) return false;
        s.waitForReadyRead(500);
        return s.readAll().startsWith("+OK");
    }
    QString log() const {
        QFile f(dir.path() + "/dovecot.log");
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    // A mail in the mailbox; `order` sorts it among the others (higher: newer).
    void deliver(int order, const QByteArray &headers, const QByteArray &body = "Hello.\r\n") {
        // File names grow with `order`, and mails() lists by name, so a higher `order` sorts
        // later.
        const QString file = maildir() + QStringLiteral("/new/%1.M%2P1.test").arg(1700000000 + order).arg(order);
        write(file, headers + "\r\n" + body);
        // Every user may read and write the mail, so dovecot's mail user can move or delete it.
        QFile::setPermissions(file, QFileDevice::Permissions(0x6666));
    }
    // Every header block still in the mailbox.
    QStringList mails() const {
        // Returns whole file texts, from new first and then cur, each sorted by name. A mail
        // dovecot has moved to cur still counts, and a deleted one does not.
        QStringList out;
        for (const char *sub : {"/new", "/cur"}) {
            QDir d(maildir() + sub);
            for (const QString &name : d.entryList(QDir::Files, QDir::Name)) {
                QFile f(d.filePath(name));
                if (f.open(QIODevice::ReadOnly)) out << QString::fromUtf8(f.readAll());
            }
        }
        return out;
    }
    QString maildir() const { return dir.path() + "/mail/station/Maildir"; }

    QTemporaryDir dir;
    QProcess process;
    quint16 port = 0;
    QString password = "m41lb0x";
    // Empty when the server came up. Otherwise it holds the first reason construction stopped.
    QString why;

private:
    // A file that cannot be opened is silently not written.
    static void write(const QString &path, const QByteArray &bytes) {
        QFile f(path);
        if (f.open(QIODevice::WriteOnly)) f.write(bytes);
    }
};

}  // namespace vc::testing
