/*
 * Keeps a hash from random hex session tokens to WebSession records. Inserting at the limit first
 * evicts the least recently used entry, and a lookup drops an entry whose idle gap exceeds the
 * time-out. open gives each session its own CSRF token, and use refreshes lastUsed. tokenOf and
 * cookieFor parse and build the cookie text around the tokens.
 */
#include "web/session_store.h"

#include <QList>
#include <algorithm>
#include <sodium.h>

namespace vc {

QByteArray SessionStore::randomToken() {
    unsigned char bytes[32];
    randombytes_buf(bytes, sizeof bytes);
    // 32 random bytes become 64 hex characters, so a real token is never empty, which lets use
    // reject an empty cookie value at once.
    return QByteArray(reinterpret_cast<const char *>(bytes), sizeof bytes).toHex();
}

QByteArray SessionStore::open(const QString &user, Clock::time_point now) {
    // At the limit a linear scan removes the entry with the earliest lastUsed, so the insert below
    // never leaves more than kMaxSessions.
    if (int(sessions_.size()) >= kMaxSessions) {
        auto oldest = sessions_.begin();
        for (auto it = sessions_.begin(); it != sessions_.end(); ++it)
            if (it->lastUsed < oldest->lastUsed) oldest = it;
        sessions_.erase(oldest);
    }
    const QByteArray token = randomToken();
    // A second randomToken call gives the CSRF token, independent of the cookie's token.
    sessions_[token] = WebSession{user, randomToken(), now};
    return token;
}

WebSession *SessionStore::use(const QByteArray &token, Clock::time_point now) {
    if (token.isEmpty()) return nullptr;
    auto it = sessions_.find(token);
    if (it == sessions_.end()) return nullptr;
    // An idled-out session is erased only when a lookup finds it; until then it counts towards the
    // limit.
    if (now - it->lastUsed > idle_) {
        sessions_.erase(it);
        return nullptr;
    }
    it->lastUsed = now;
    return &it.value();
}

void SessionStore::close(const QByteArray &token) {
    sessions_.remove(token);
}

void SessionStore::closeUser(const QString &user) {
    sessions_.removeIf([&user](const auto &entry) { return entry.value().user == user; });
}

QByteArray SessionStore::tokenOf(const QByteArray &cookieHeader) {
    const QByteArray prefix = QByteArray(kCookieName) + '=';
    for (QByteArray part : cookieHeader.split(';')) {
        part = part.trimmed();
        if (part.startsWith(prefix)) return part.mid(prefix.size());
    }
    return {};
}

QByteArray SessionStore::cookieFor(const QByteArray &token) {
    QByteArray cookie = QByteArray(kCookieName) + '=' + token + "; Secure; HttpOnly; SameSite=Strict; Path=/";
    if (token.isEmpty()) cookie += "; Max-Age=0";
    return cookie;
}

}  // namespace vc
