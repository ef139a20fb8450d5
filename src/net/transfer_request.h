#pragma once
// What one SMTP, POP3 or FTP request is to do, and how it ended. A request is a value: the
// caller fills it on the main thread, a TransferClient carries it out on its own thread and
// answers with a TransferResult.
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

namespace vc {

enum class Protocol { Smtp, Pop3, Ftp };

// A server and the login on it. The TLS use follows the port: the customary implicit-TLS
// ports (465 SMTPS, 995 POP3S, 990 FTPS) speak TLS from the first byte; on any other port
// the connection is upgraded (STARTTLS, AUTH TLS) whenever the server offers it.
struct ServerAccount {
    QString host;
    int port = 0;  // 0 or less: the protocol's customary port
    QString user;
    QString password;  // handed to libcurl only, never logged
    // Accept a certificate no authority of the system store vouches for (a server's own
    // self-signed one). Its host name must still match.
    bool acceptSelfSigned = false;
};

// A file sent with a mail: where it lies and the name the recipient sees.
struct MailAttachment {
    QString path;
    QString name;
};

// One mail: the envelope, the headers and the parts. The body is UTF-8 plain text; each
// attachment goes out under its file name.
struct MailContent {
    QString fromAddress;  // envelope sender and the address of the From header
    QString fromName;     // display name of the From header
    QStringList recipients;
    QString subject;
    QString body;
    QList<MailAttachment> attachments;
    QString heloName;         // the name the client greets with (EHLO, else HELO)
};

struct TransferRequest {
    enum class Kind { SendMail, PopLogin, FtpUpload };
    Kind kind = Kind::SendMail;
    ServerAccount server;
    bool login = true;  // SendMail: authenticate (AUTH) with the account's user and password

    MailContent mail;  // SendMail

    // FtpUpload: the local file and its name on the server, folder included. The name is
    // sent as it stands with STOR, no CWD before it.
    QString localFile;
    QString remoteName;
    bool passive = true;
    // FtpUpload through an FTP proxy: connect to the proxy and log in as "user@host".
    QString proxyHost;
    int proxyPort = 0;

    // Bounds connecting, every wait for a server reply and every stretch of a transfer that
    // does not move; a transfer that moves, however slowly, goes on.
    int deadlineSeconds = 30;
};

// Where a request stood when it ended: the last command the client had sent.
enum class TransferStage {
    Connect,      // TCP connect, TLS handshake on an implicit-TLS port, the greeting
    Greeting,     // EHLO, STARTTLS and the TLS handshake after it, AUTH TLS
    Helo,         // HELO (a server that refused EHLO)
    Login,        // AUTH, USER, PASS
    Transaction,  // MAIL FROM, RCPT TO, DATA; TYPE, STOR and the upload; STAT, LIST
    Done,
};

struct TransferResult {
    int curlCode = 0;    // CURLE_OK (0) on success
    int replyCode = 0;   // the last reply code the server sent, 0 when none
    QString curlError;   // libcurl's words for a failure
    TransferStage stage = TransferStage::Connect;
    bool timedOut = false;
    bool localFileMissing = false;  // a file to send could not be opened; no server was asked
    QStringList serverLines;  // every reply line, in order
    // The word of the last command the client sent ("RCPT", "STOR"): what a refusal answered.
    QString lastCommand;

    bool ok() const { return curlCode == 0; }
    // The server's code for a refusal (4xx, 5xx), else libcurl's error number.
    int errorCode() const { return replyCode >= 400 ? replyCode : curlCode; }
    // The server refused for good (a 5xx reply); trying again would fail the same way.
    bool permanentRefusal() const { return !ok() && replyCode >= 500 && replyCode < 600; }
};

}  // namespace vc

Q_DECLARE_METATYPE(vc::TransferResult)
