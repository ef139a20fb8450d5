#pragma once
// The little HTTP the live stream needs: reading a request head from bytes that may be
// garbage, and checking Basic authentication. Pure functions, no sockets.
#include <QByteArray>
#include <QList>
#include <QPair>

namespace vc {

inline constexpr int kMaxRequestHeadBytes = 8 * 1024;

struct HttpRequestHead {
    QByteArray method, target, version;
    QList<QPair<QByteArray, QByteArray>> headers;  // names as sent, values trimmed
    QByteArray header(const QByteArray &name) const;  // first match, any letter case
    QByteArray path() const;                           // target without the query
};

enum class HeadStatus { Incomplete, Complete, Invalid, TooLarge };

// Reads the head (request line and header lines up to the empty line) at the start of
// `received`. A head longer than kMaxRequestHeadBytes is TooLarge.
HeadStatus parseRequestHead(const QByteArray &received, HttpRequestHead &out);

// True when `authorization` is "Basic <base64 of user:password>" whose password equals
// `password` (the user name is not checked). The comparison takes the same time whatever
// the guess; an empty server password admits nobody.
bool basicAuthMatches(const QByteArray &authorization, const QByteArray &password);

// A complete short answer that closes the connection, e.g. 401 with its extra headers.
QByteArray plainResponse(int status, const QByteArray &reason, const QByteArray &extraHeaders = {});

}  // namespace vc
