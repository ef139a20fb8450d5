/*
 * Runs POP3 commands over a socket that libcurl opened, secured and logged in with CONNECT_ONLY.
 * Lines are written with curl_easy_send and answers are read line by line with curl_easy_recv,
 * waiting in poll() whenever either would block. Each command gets one deadline that covers its
 * send and every line read. Bytes read past a line end stay in received_ for the next readLine.
 * The first command connects lazily, and QUIT goes out at most once, from quit() or the
 * destructor.
 */
#include "remote/pop3_session.h"

#include <QDateTime>
#include <QList>
#include <QUrl>
#include <algorithm>
#include <cerrno>
#include <curl/curl.h>
#include <mutex>
#include <poll.h>

namespace vc {

namespace {

void initCurlOnce() {
    static std::once_flag once;
    // call_once runs curl_global_init at most once per process, however many sessions or threads
    // construct a session.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

int messageCountOfStat(const QByteArray &answer) {
    const QList<QByteArray> parts = answer.split(' ');
    bool ok = false;
    // For "+OK 3 1200", parts[1] is "3" and the result is 3. A status without "+OK", without a
    // second token, or with a negative count gives -1.
    const int count = answer.startsWith("+OK") && parts.size() >= 2 ? parts[1].toInt(&ok) : -1;
    return ok && count >= 0 ? count : -1;
}

MailHeaders parseMailHeaders(const QByteArray &headerBlock) {
    // A line starting with a space or tab continues the one before (RFC 5322 folding).
    QByteArray text = headerBlock;
    text.replace("\r\n", "\n");
    // Only the text before the first blank line is kept, so body lines are never read as headers.
    const int end = text.indexOf("\n\n");
    if (end >= 0) text.truncate(end);
    QList<QByteArray> lines;
    for (const QByteArray &line : text.split('\n')) {
        // A continuation line is joined to the previous line with its leading whitespace kept. A
        // continuation before any line is kept as a line of its own.
        if ((line.startsWith(' ') || line.startsWith('\t')) && !lines.isEmpty()) lines.last() += line;
        else lines.append(line);
    }
    MailHeaders out;
    bool haveFrom = false, haveSubject = false;
    for (const QByteArray &line : lines) {
        const int colon = line.indexOf(':');
        if (colon <= 0) continue;
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QString value = QString::fromUtf8(line.mid(colon + 1)).trimmed();
        // Only the first From and the first Subject are used; later duplicates are ignored.
        if (name == "from" && !haveFrom) {
            out.from = value;
            haveFrom = true;
        } else if (name == "subject" && !haveSubject) {
            out.subject = value;
            haveSubject = true;
        }
    }
    return out;
}

Pop3Session::Pop3Session(const Pop3Account &account) : account_(account) {
    initCurlOnce();
    QUrl url;
    // Port 995 uses TLS from the start (pop3s). Any other port starts plain, and CURLOPT_USE_SSL
    // then tries STLS.
    url.setScheme(account.port == 995 ? QStringLiteral("pop3s") : QStringLiteral("pop3"));
    url.setHost(account.host.trimmed(), QUrl::StrictMode);
    url.setPort(account.port);
    url.setPath(QStringLiteral("/"));
    // An invalid URL or an empty host leaves url_ empty, so every command fails in connect() with
    // CURLE_URL_MALFORMAT.
    if (url.isValid() && !url.host().isEmpty()) url_ = url.toEncoded();
}

Pop3Session::~Pop3Session() {
    if (connected_ && !quitSent_) quit();
    if (curl_) curl_easy_cleanup(curl_);
}

int Pop3Session::connect() {
    if (connected_) return 0;
    if (url_.isEmpty()) return CURLE_URL_MALFORMAT;
    curl_ = curl_easy_init();
    if (!curl_) return CURLE_FAILED_INIT;
    curl_easy_setopt(curl_, CURLOPT_URL, url_.constData());
    const QByteArray user = account_.user.toUtf8(), password = account_.password.toUtf8();
    curl_easy_setopt(curl_, CURLOPT_USERNAME, user.constData());  // libcurl keeps its own copies
    curl_easy_setopt(curl_, CURLOPT_PASSWORD, password.constData());
    // CURLUSESSL_TRY continues without TLS when the server does not offer it.
    curl_easy_setopt(curl_, CURLOPT_USE_SSL, long(CURLUSESSL_TRY));
    if (account_.acceptSelfSigned) {
        curl_easy_setopt(curl_, CURLOPT_SSL_VERIFYPEER, 0L);
        curl_easy_setopt(curl_, CURLOPT_SSL_VERIFYHOST, 0L);
    }
    curl_easy_setopt(curl_, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl_, CURLOPT_CONNECTTIMEOUT, long(account_.timeoutSeconds));
    curl_easy_setopt(curl_, CURLOPT_TIMEOUT, long(account_.timeoutSeconds));
    curl_easy_setopt(curl_, CURLOPT_CONNECT_ONLY, 1L);  // greeting, TLS and login; the rest is ours
    const CURLcode result = curl_easy_perform(curl_);
    if (result != CURLE_OK) return int(result);
    curl_socket_t fd = CURL_SOCKET_BAD;
    // The raw socket is needed by waitFor for poll().
    if (curl_easy_getinfo(curl_, CURLINFO_ACTIVESOCKET, &fd) != CURLE_OK || fd == CURL_SOCKET_BAD)
        return CURLE_COULDNT_CONNECT;
    socket_ = long(fd);
    connected_ = true;
    return 0;
}

int Pop3Session::waitFor(bool writable) {
    const qint64 left = deadlineMs_ - QDateTime::currentMSecsSinceEpoch();
    if (left <= 0) return CURLE_OPERATION_TIMEDOUT;
    pollfd p{int(socket_), short(writable ? POLLOUT : POLLIN), 0};
    // Each poll waits at most one second. A timeout or EINTR returns 0, the caller retries
    // libcurl, and the deadline check above ends the loop once time is up.
    const int ready = ::poll(&p, 1, int(std::min<qint64>(left, 1000)));
    return ready < 0 && errno != EINTR ? CURLE_RECV_ERROR : 0;
}

int Pop3Session::sendAll(const QByteArray &bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        size_t sent = 0;
        const CURLcode r = curl_easy_send(curl_, bytes.constData() + done, size_t(bytes.size() - done), &sent);
        if (r == CURLE_AGAIN) {
            if (const int e = waitFor(true)) return e;
            continue;
        }
        if (r != CURLE_OK) return int(r);
        done += qsizetype(sent);
    }
    return 0;
}

int Pop3Session::readLine(QByteArray *line) {
    constexpr qsizetype kMaxLine = 64 * 1024;  // POP3 lines are 512 bytes; this is generous
    for (;;) {
        const qsizetype end = received_.indexOf("\r\n");
        if (end >= 0) {
            *line = received_.left(end);
            received_.remove(0, end + 2);
            return 0;
        }
        // Checked only when no CR LF is buffered, so an endless line ends with kGarbled instead of
        // growing the buffer without limit.
        if (received_.size() > kMaxLine) return kGarbled;
        char buffer[4096];
        size_t got = 0;
        const CURLcode r = curl_easy_recv(curl_, buffer, sizeof buffer, &got);
        if (r == CURLE_AGAIN) {
            if (const int e = waitFor(false)) return e;
            continue;
        }
        if (r != CURLE_OK) return int(r);
        if (got == 0) return CURLE_RECV_ERROR;  // the server closed the connection
        received_.append(buffer, qsizetype(got));
    }
}

int Pop3Session::command(const QByteArray &line, QByteArray *multiLineBody) {
    if (const int e = connect()) return e;
    // The deadline is set after connect(), so connecting and logging in use libcurl's own
    // timeouts. The command then gets the full timeoutSeconds for its send and all its answer
    // lines.
    deadlineMs_ = QDateTime::currentMSecsSinceEpoch() + qint64(account_.timeoutSeconds) * 1000;
    if (const int e = sendAll(line + "\r\n")) return e;
    QByteArray status;
    if (const int e = readLine(&status)) return e;
    lastAnswer_ = status;
    // lastAnswer_ is already set, so the caller can still read the server's -ERR text.
    if (status.startsWith("-ERR")) return kRefused;
    if (!status.startsWith("+OK")) return kGarbled;
    if (!multiLineBody) return 0;
    // Up to the line holding only "."; a leading "." of any other line is doubled.
    constexpr qsizetype kMaxBody = 256 * 1024;  // headers only: more is not an answer to TOP n 0
    multiLineBody->clear();
    for (;;) {
        QByteArray l;
        if (const int e = readLine(&l)) return e;
        if (l == ".") return 0;
        // Undoes dot-stuffing: "..x" becomes ".x".
        if (l.startsWith('.')) l.remove(0, 1);
        // More than 256 KiB of body ends the command with kGarbled.
        if (multiLineBody->size() + l.size() > kMaxBody) return kGarbled;
        *multiLineBody += l + "\r\n";
    }
}

int Pop3Session::stat(int *messageCount) {
    if (const int e = command("STAT", nullptr)) return e;
    const int count = messageCountOfStat(lastAnswer_);
    if (count < 0) return kGarbled;
    *messageCount = count;
    return 0;
}

int Pop3Session::top(int number, QByteArray *headerBlock) {
    return command("TOP " + QByteArray::number(number) + " 0", headerBlock);
}

int Pop3Session::dele(int number) { return command("DELE " + QByteArray::number(number), nullptr); }

int Pop3Session::quit() {
    if (!connected_ || quitSent_) return 0;
    // The flag is set before sending, so a QUIT that fails is not sent again by the destructor.
    quitSent_ = true;
    return command("QUIT", nullptr);
}

}  // namespace vc
