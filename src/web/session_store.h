#pragma once
// The console's logged-in sessions: a random token in the session cookie (Secure, HttpOnly,
// SameSite=Strict), the user's name, a CSRF token every POST must carry, and the last time it
// was used; a session unused for the idle time-out is gone. In memory only: a restart logs
// everyone out. Web thread only.
#include <QByteArray>
#include <QHash>
#include <QString>
#include <chrono>

namespace vc {

struct WebSession {
    QString user;
    QByteArray csrf;
    std::chrono::steady_clock::time_point lastUsed;
};

class SessionStore {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr const char *kCookieName = "vc_session";
    static constexpr int kMaxSessions = 1000;  // the oldest go first beyond it

    explicit SessionStore(std::chrono::minutes idle) : idle_(idle) {}

    // A new session of `user`; returns its token.
    QByteArray open(const QString &user, Clock::time_point now = Clock::now());
    // The session of `token`, marked used now; null when there is none or it has idled out.
    WebSession *use(const QByteArray &token, Clock::time_point now = Clock::now());
    void close(const QByteArray &token);
    // Every session of a user (removed, or their password changed).
    void closeUser(const QString &user);
    int count() const { return int(sessions_.size()); }

    // The token from a request's Cookie header; empty when there is none.
    static QByteArray tokenOf(const QByteArray &cookieHeader);
    // The Set-Cookie value for a token (empty: the cookie's removal).
    static QByteArray cookieFor(const QByteArray &token);
    // A random token of 32 bytes as hex (libsodium's random source).
    static QByteArray randomToken();

private:
    std::chrono::minutes idle_;
    QHash<QByteArray, WebSession> sessions_;
};

}  // namespace vc
