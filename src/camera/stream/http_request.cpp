/*
 * Parses an HTTP request head from raw bytes into method, target, version and header pairs, checks
 * a Basic Authorization value against a password, and builds short plain-text answers that close
 * the connection. parseRequestHead returns Incomplete until an empty line arrives, so a caller can
 * keep appending bytes and calling it again; header() and path() then read the filled struct.
 */
#include "camera/stream/http_request.h"

#include "platform/secret_compare.h"

namespace vc {

namespace {

// Accepts only letters, digits, '-' and '_'; an empty string is rejected. Used for the method and
// for header names.
bool isToken(const QByteArray &s) {
    if (s.isEmpty()) return false;
    for (char c : s)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_'))
            return false;
    return true;
}

}  // namespace

QByteArray HttpRequestHead::header(const QByteArray &name) const {
    for (const auto &h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0) return h.second;
    return {};
}

QByteArray HttpRequestHead::path() const {
    const int q = target.indexOf('?');
    return q < 0 ? target : target.left(q);
}

HeadStatus parseRequestHead(const QByteArray &received, HttpRequestHead &out) {
    // The head ends at the first empty line; bare LF line ends are accepted too.
    int end = received.indexOf("\r\n\r\n");
    int endLen = 4;
    const int lfEnd = received.indexOf("\n\n");
    // Whichever terminator comes first wins: "GET / HTTP/1.1\n\n" gives end 14 and endLen 2.
    if (lfEnd >= 0 && (end < 0 || lfEnd < end)) {
        end = lfEnd;
        endLen = 2;
    }
    // With no terminator yet, more bytes than the cap means the head can never fit.
    if (end < 0) return received.size() > kMaxRequestHeadBytes ? HeadStatus::TooLarge : HeadStatus::Incomplete;
    // The terminator itself counts toward the cap.
    if (end + endLen > kMaxRequestHeadBytes) return HeadStatus::TooLarge;

    const QList<QByteArray> lines = received.left(end).split('\n');
    // Reset only once a whole head is found, so Incomplete and TooLarge leave `out` untouched.
    out = {};
    // trimmed() drops the request line's CR; a doubled space yields an empty piece and fails the
    // count of three.
    const QList<QByteArray> first = lines.first().trimmed().split(' ');
    if (first.size() != 3 || !isToken(first[0]) || first[1].isEmpty() || first[1][0] != '/' ||
        !first[2].startsWith("HTTP/1."))
        return HeadStatus::Invalid;
    out.method = first[0];
    out.target = first[1];
    out.version = first[2];
    for (int i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].endsWith('\r') ? lines[i].chopped(1) : lines[i];
        const int colon = line.indexOf(':');
        // Rejects a missing colon and an empty name, e.g. "Host example" or ": x".
        if (colon <= 0 || !isToken(line.left(colon))) return HeadStatus::Invalid;
        out.headers.append({line.left(colon), line.mid(colon + 1).trimmed()});
    }
    return HeadStatus::Complete;
}

bool basicAuthMatches(const QByteArray &authorization, const QByteArray &password) {
    if (password.isEmpty()) return false;
    const QByteArray value = authorization.trimmed();
    const int space = value.indexOf(' ');
    if (space < 0 || value.left(space).compare("Basic", Qt::CaseInsensitive) != 0) return false;
    const auto decoded = QByteArray::fromBase64Encoding(value.mid(space + 1).trimmed(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return false;
    // The password is everything after the first colon, so it may itself contain colons.
    const int colon = decoded.decoded.indexOf(':');
    if (colon < 0) return false;
    return sameSecret(decoded.decoded.mid(colon + 1), password);
}

QByteArray plainResponse(int status, const QByteArray &reason, const QByteArray &extraHeaders) {
    // For 404 "Not Found" the body is "404 Not Found\r\n", 15 bytes, which becomes the
    // Content-Length.
    const QByteArray body = QByteArray::number(status) + ' ' + reason + "\r\n";
    return "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\n" + extraHeaders +
           "Content-Type: text/plain\r\nContent-Length: " + QByteArray::number(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

}  // namespace vc
