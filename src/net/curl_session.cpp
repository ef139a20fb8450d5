/*
 * Carries out one transfer request (an SMTP mail, a POP3 login or an FTP upload) on a reused
 * libcurl easy handle and condenses the outcome into a TransferResult. perform resets the handle's
 * options, points the debug and progress callbacks at a Dialogue on its own stack, sets the
 * options for the request's kind, then blocks in curl_easy_perform. The debug callback follows the
 * dialogue's stage from outgoing command words and splits incoming bytes into reply lines, which
 * are both forwarded and collected. The progress callback turns the abort flag into an aborted
 * transfer, and once the transfer ends the handle's pointers to stack data are cleared.
 */
#include "net/curl_session.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <curl/curl.h>
#include <cstdio>
#include <memory>

#include "net/mail_headers.h"
#include "net/reply_lines.h"
#include "net/transfer_url.h"

namespace vc {

namespace {

// Callback state for one perform call, living on perform's stack. stage starts at Connect, so a
// failure before any command is sent reports the connect stage; partial holds reply bytes not yet
// taken out as whole lines.
struct Dialogue {
    Protocol protocol = Protocol::Smtp;
    TransferStage stage = TransferStage::Connect;
    QString lastCommand;
    QStringList lines;
    QByteArray partial;
    const std::function<void(const QString &)> *replyLine = nullptr;
    const std::atomic_bool *abort = nullptr;
};

// Where the dialogue stands, from the first word of the command the client just sent.
// Only the command word is looked at: what follows AUTH or PASS is a secret. Only a known
// word is kept: a SASL continuation line is all secret.
void noteCommand(Dialogue &d, const QByteArray &line) {
    // A command alone on its line ("DATA", "STARTTLS") is a word too.
    const QByteArray command = line.trimmed();
    // For "AUTH TLS" the word is "AUTH" and the rest "TLS", which counts as the TLS handshake
    // (Greeting), while "AUTH PLAIN ..." falls through to Login.
    const qsizetype space = command.indexOf(' ');
    const QByteArray word = (space < 0 ? command : command.left(space)).toUpper();
    const QByteArray rest = space < 0 ? QByteArray() : command.mid(space + 1).trimmed().toUpper();
    if (word == "EHLO" || word == "STARTTLS" || word == "CAPA" || word == "STLS" || word == "PBSZ" || word == "PROT" ||
        (word == "AUTH" && (rest.startsWith("TLS") || rest.startsWith("SSL"))))
        d.stage = TransferStage::Greeting;
    else if (word == "HELO")
        d.stage = TransferStage::Helo;
    else if (word == "AUTH" || word == "USER" || word == "PASS" || word == "APOP")
        d.stage = TransferStage::Login;
    else if (word == "MAIL" || word == "RCPT" || word == "DATA" || word == "TYPE" || word == "STOR" ||
             word == "PASV" || word == "EPSV" || word == "PORT" || word == "EPRT" || word == "PWD" || word == "STAT" ||
             word == "LIST" || word == "NOOP")
        d.stage = TransferStage::Transaction;
    else
        return;
    // Unknown words, such as QUIT or a SASL continuation line, return above, so stage and
    // lastCommand keep what the last known command set.
    d.lastCommand = QString::fromLatin1(word);
}

int debugCallback(CURL *, curl_infotype type, char *data, size_t size, void *user) {
    auto &d = *static_cast<Dialogue *>(user);
    if (type == CURLINFO_HEADER_OUT) {
        // Only the command word is read; the lines are never kept (SASL lines carry secrets).
        noteCommand(d, QByteArray(data, int(size)));
        return 0;
    }
    // Only incoming header data, the server's replies, is parsed; data and TLS traffic are
    // ignored, and 0 is the return libcurl requires of a debug callback.
    if (type != CURLINFO_HEADER_IN) return 0;
    d.partial.append(data, qsizetype(size));
    // A reply can arrive split across several calls, so bytes build up in partial and only
    // complete lines are taken out; each is kept for the result and passed to replyLine when that
    // is set.
    for (const QString &line : takeReplyLines(d.partial)) {
        d.lines << line;
        if (*d.replyLine) (*d.replyLine)(line);
    }
    return 0;
}

int progressCallback(void *user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    // A nonzero return makes libcurl abort with CURLE_ABORTED_BY_CALLBACK, so setting abort from
    // another thread ends a blocked perform at the next progress call.
    return static_cast<Dialogue *>(user)->abort->load() ? 1 : 0;
}

size_t readFile(char *buffer, size_t size, size_t count, void *user) {
    // Returns 0 at end of file, which tells libcurl the upload is complete.
    return std::fread(buffer, size, count, static_cast<FILE *>(user));
}

// These deleters let unique_ptr free the lists, the MIME tree and the upload file on every return
// path, including the early missingFile returns.
struct CurlListFree {
    void operator()(curl_slist *l) const { curl_slist_free_all(l); }
};
struct MimeFree {
    void operator()(curl_mime *m) const { curl_mime_free(m); }
};
struct FileClose {
    void operator()(FILE *f) const { std::fclose(f); }
};

// The content type comes from the name's suffix, case-insensitively: "Clip.MP4" gives video/mp4,
// and any unknown suffix is sent as application/octet-stream.
const char *mimeType(const QString &name) {
    const QString suffix = QFileInfo(name).suffix().toLower();
    if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg")) return "image/jpeg";
    if (suffix == QLatin1String("avi")) return "video/x-msvideo";
    if (suffix == QLatin1String("mp4")) return "video/mp4";
    if (suffix == QLatin1String("txt")) return "text/plain; charset=utf-8";
    return "application/octet-stream";
}

TransferResult failure(CURLcode code, const QString &why) {
    TransferResult r;
    r.curlCode = int(code);
    r.curlError = why;
    return r;
}

// The flag marks a failure that lies with the local file rather than with the server.
TransferResult missingFile(const QString &path) {
    TransferResult r = failure(CURLE_READ_ERROR, QStringLiteral("cannot read ") + path);
    r.localFileMissing = true;
    return r;
}

}  // namespace

// curl_easy_init may return null; perform then fails with CURLE_FAILED_INIT instead of using the
// handle.
CurlSession::CurlSession() : handle_(curl_easy_init()) {}

CurlSession::~CurlSession() {
    if (handle_) curl_easy_cleanup(static_cast<CURL *>(handle_));
}

TransferResult CurlSession::perform(const TransferRequest &r, const std::atomic_bool &abort,
                                    const std::function<void(const QString &)> &replyLine) {
    CURL *h = static_cast<CURL *>(handle_);
    if (!h) return failure(CURLE_FAILED_INIT, QStringLiteral("libcurl could not start"));
    const QByteArray url = transferUrl(r);
    // An empty URL means the host could not be used, and nothing is sent.
    if (url.isEmpty()) return failure(CURLE_URL_MALFORMAT, QStringLiteral("not a host name: ") + r.server.host);

    // Options start afresh for every request; the connection cache stays.
    curl_easy_reset(h);
    Dialogue d;
    d.replyLine = &replyLine;
    d.abort = &abort;
    // The protocol follows the request kind; any kind that is neither a mail nor a POP3 login is
    // treated as FTP.
    d.protocol = r.kind == TransferRequest::Kind::SendMail  ? Protocol::Smtp
                 : r.kind == TransferRequest::Kind::PopLogin ? Protocol::Pop3
                                                             : Protocol::Ftp;
    char errorText[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(h, CURLOPT_URL, url.constData());
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorText);
    // No signals are used, because the handle runs on a worker thread, where libcurl's
    // signal-based timeouts do not fit.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    // Proxies come from the settings alone, never from the environment.
    curl_easy_setopt(h, CURLOPT_PROXY, "");
    // Verbose mode is what makes libcurl call debugCallback; without it neither the stage nor the
    // reply lines would be seen.
    curl_easy_setopt(h, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(h, CURLOPT_DEBUGFUNCTION, debugCallback);
    curl_easy_setopt(h, CURLOPT_DEBUGDATA, &d);
    // Progress reports must be on, or progressCallback and its abort check never run.
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, progressCallback);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &d);

    // The deadline is at least one second. The low-speed pair aborts a transfer that moves under
    // one byte a second for the whole deadline, so with the default 30 a stall of 30 seconds ends
    // it.
    const long deadline = qMax(1, r.deadlineSeconds);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, deadline);
    curl_easy_setopt(h, CURLOPT_SERVER_RESPONSE_TIMEOUT, deadline);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, deadline);

    // TLS: from the first byte on an implicit-TLS port (the scheme says so), else whenever
    // the server offers it. The certificate is checked against the system store unless a
    // self-signed one is allowed; the host name is checked always.
    curl_easy_setopt(h, CURLOPT_USE_SSL, long(CURLUSESSL_TRY));
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, r.server.acceptSelfSigned ? 0L : 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);

    const QByteArray password = r.server.password.toUtf8();
    std::unique_ptr<curl_slist, CurlListFree> recipients, headers;
    std::unique_ptr<curl_mime, MimeFree> mime;
    std::unique_ptr<FILE, FileClose> upload;
    QByteArray user, from;

    switch (r.kind) {
    case TransferRequest::Kind::SendMail: {
        curl_easy_setopt(h, CURLOPT_FORBID_REUSE, 1L);  // QUIT after the mail
        if (r.login) {
            user = r.server.user.toUtf8();
            curl_easy_setopt(h, CURLOPT_USERNAME, user.constData());
            curl_easy_setopt(h, CURLOPT_PASSWORD, password.constData());
        }
        from = '<' + r.mail.fromAddress.trimmed().toUtf8() + '>';
        curl_easy_setopt(h, CURLOPT_MAIL_FROM, from.constData());
        curl_slist *list = nullptr;
        for (const QString &to : r.mail.recipients)
            list = curl_slist_append(list, ('<' + to.trimmed().toUtf8() + '>').constData());
        // The list goes to a unique_ptr at once, since libcurl does not copy slists and the list
        // must stay alive until the transfer ends.
        recipients.reset(list);
        curl_easy_setopt(h, CURLOPT_MAIL_RCPT, list);
        list = nullptr;
        for (const QByteArray &line : mailHeaders(r.mail, QDateTime::currentDateTime()))
            list = curl_slist_append(list, line.constData());
        headers.reset(list);
        // For SMTP with a MIME body, this list supplies the mail's top-level headers.
        curl_easy_setopt(h, CURLOPT_HTTPHEADER, list);

        // The body is multipart: the text comes first, quoted-printable, then each attachment in
        // base64.
        mime.reset(curl_mime_init(h));
        curl_mimepart *text = curl_mime_addpart(mime.get());
        const QByteArray body = r.mail.body.toUtf8();
        curl_mime_data(text, body.constData(), size_t(body.size()));
        curl_mime_type(text, "text/plain; charset=utf-8");
        curl_mime_encoder(text, "quoted-printable");
        for (const MailAttachment &a : r.mail.attachments) {
            curl_mimepart *part = curl_mime_addpart(mime.get());
            // A file that cannot be attached ends the request before anything is sent, reported as
            // a missing local file.
            if (curl_mime_filedata(part, QFile::encodeName(a.path).constData()) != CURLE_OK)
                return missingFile(a.path);
            curl_mime_filename(part, a.name.toUtf8().constData());
            curl_mime_type(part, mimeType(a.name));
            curl_mime_encoder(part, "base64");
        }
        curl_easy_setopt(h, CURLOPT_MIMEPOST, mime.get());
        // libcurl sends an SMTP mail as an upload.
        curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
        break;
    }
    case TransferRequest::Kind::PopLogin:
        curl_easy_setopt(h, CURLOPT_FORBID_REUSE, 1L);  // QUIT after the login
        user = r.server.user.toUtf8();
        curl_easy_setopt(h, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(h, CURLOPT_PASSWORD, password.constData());
        curl_easy_setopt(h, CURLOPT_NOBODY, 1L);  // log in, fetch nothing
        break;
    case TransferRequest::Kind::FtpUpload: {
        user = ftpLoginName(r).toUtf8();
        curl_easy_setopt(h, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(h, CURLOPT_PASSWORD, password.constData());
        // With NOCWD the whole path is given to STOR, and no directory is changed first.
        curl_easy_setopt(h, CURLOPT_FTP_FILEMETHOD, long(CURLFTPMETHOD_NOCWD));
        // "-" selects active mode on the default address; without it libcurl stays passive.
        if (!r.passive) curl_easy_setopt(h, CURLOPT_FTPPORT, "-");
        curl_easy_setopt(h, CURLOPT_TRANSFERTEXT, 0L);  // TYPE I
        upload.reset(std::fopen(QFile::encodeName(r.localFile).constData(), "rb"));
        if (!upload) return missingFile(r.localFile);
        curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(h, CURLOPT_READFUNCTION, readFile);
        curl_easy_setopt(h, CURLOPT_READDATA, upload.get());
        // The size is read from the file on disk, so libcurl knows the upload's length in advance.
        curl_easy_setopt(h, CURLOPT_INFILESIZE_LARGE, curl_off_t(QFileInfo(r.localFile).size()));
        break;
    }
    }

    const CURLcode code = curl_easy_perform(h);
    TransferResult result;
    result.curlCode = int(code);
    long reply = 0;
    // This is the last reply code, or 0 when no reply came.
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &reply);
    result.replyCode = int(reply);
    result.timedOut = code == CURLE_OPERATION_TIMEDOUT;
    // On failure, the stage is where the dialogue stood when it stopped; a refused RCPT, for
    // example, leaves Transaction.
    result.stage = code == CURLE_OK ? TransferStage::Done : d.stage;
    if (code != CURLE_OK)
        result.curlError = errorText[0] ? QString::fromUtf8(errorText).trimmed() : QString::fromUtf8(curl_easy_strerror(code));
    // A last reply that had no line end is still reported, trimmed.
    if (!d.partial.trimmed().isEmpty()) d.lines << QString::fromUtf8(d.partial).trimmed();
    result.serverLines = d.lines;
    result.lastCommand = d.lastCommand;
    // Nothing of this request's options may outlive it: the lists and buffers go now.
    curl_easy_setopt(h, CURLOPT_DEBUGDATA, nullptr);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, nullptr);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, nullptr);
    curl_easy_setopt(h, CURLOPT_DEBUGFUNCTION, nullptr);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 1L);
    return result;
}

}  // namespace vc
