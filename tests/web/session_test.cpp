// Sessions idle out; failed logins make an address wait, doubling, and are forgotten.
#include <gtest/gtest.h>

#include "web/session_store.h"
#include "web/session_throttle.h"

namespace vc {
namespace {

using namespace std::chrono_literals;

// With a 30-minute idle time, each use restarts the clock. The use at +29 min renews it, and +58
// min is 29 min later, so that use succeeds too. +89 min is 31 min after that, so the session has
// ended, and it stays gone at +90 min.
TEST(SessionStore, ASessionEndsAfterItsIdleTimeNotWhileItIsUsed) {
    SessionStore sessions(30min);
    const auto t0 = SessionStore::Clock::now();
    const QByteArray token = sessions.open(QStringLiteral("ann"), t0);
    ASSERT_EQ(token.size(), 64);
    WebSession *s = sessions.use(token, t0 + 29min);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->user, QStringLiteral("ann"));
    EXPECT_EQ(s->csrf.size(), 64);
    // The CSRF token is also 64 characters long, but it is a separate value from the cookie token.
    EXPECT_NE(s->csrf, token);
    EXPECT_NE(sessions.use(token, t0 + 58min), nullptr) << "each use starts the idle time again";
    EXPECT_EQ(sessions.use(token, t0 + 89min), nullptr);
    EXPECT_EQ(sessions.use(token, t0 + 90min), nullptr) << "an idled-out session does not come back";
    // Neither an empty token nor one the store never issued finds a session.
    EXPECT_EQ(sessions.use(QByteArray(), t0), nullptr);
    EXPECT_EQ(sessions.use(QByteArray(64, '0'), t0), nullptr);
    // Two sessions opened for the same user at the same instant get different tokens.
    EXPECT_NE(sessions.open(QStringLiteral("ann"), t0), sessions.open(QStringLiteral("ann"), t0));
}

TEST(SessionStore, TheCookieTokenIsFoundAmongOthers) {
    struct Case {
        QByteArray header, token;
    };
    const Case cases[] = {
        {"vc_session=abc", "abc"},
        {"theme=dark; vc_session=abc; other=1", "abc"},
        {"xvc_session=abc", ""},
        {"", ""},
    };
    // Only a cookie named exactly vc_session counts, wherever it sits in the header. A name that
    // merely ends with it, or an empty header, gives an empty token.
    for (const Case &c : cases) EXPECT_EQ(SessionStore::tokenOf(c.header), c.token) << c.header.toStdString();
}

// Four failures cost nothing. The fifth, within ten minutes, imposes 60 s, which counts down, so
// 30 s remain at +34 s. Each later failure doubles the wait (120 s, then 240 s), and the wait is
// capped at an hour. The same IPv4 address written in IPv6 form counts as the same address, and a
// success clears it.
TEST(LoginThrottle, FiveFailuresInTenMinutesThenADoublingWait) {
    LoginThrottle throttle;
    const QHostAddress peer(QStringLiteral("192.0.2.7")), other(QStringLiteral("192.0.2.8"));
    const auto t0 = LoginThrottle::Clock::now();
    for (int i = 0; i < 4; ++i) {
        throttle.failed(peer, t0 + i * 1s);
        EXPECT_EQ(throttle.waitFor(peer, t0 + i * 1s), 0s) << i + 1 << " failures";
    }
    throttle.failed(peer, t0 + 4s);
    EXPECT_EQ(throttle.waitFor(peer, t0 + 4s), 60s);
    EXPECT_EQ(throttle.waitFor(peer, t0 + 34s), 30s);
    EXPECT_EQ(throttle.waitFor(other, t0 + 4s), 0s) << "another address is not held back";
    EXPECT_EQ(throttle.waitFor(QHostAddress(QStringLiteral("::ffff:192.0.2.7")), t0 + 4s), 60s)
        << "the same address written as IPv6";
    throttle.failed(peer, t0 + 70s);
    EXPECT_EQ(throttle.waitFor(peer, t0 + 70s), 120s);
    throttle.failed(peer, t0 + 200s);
    EXPECT_EQ(throttle.waitFor(peer, t0 + 200s), 240s);
    for (int i = 0; i < 20; ++i) throttle.failed(peer, t0 + 300s);
    EXPECT_EQ(throttle.waitFor(peer, t0 + 300s), 3600s) << "at most an hour";
    throttle.succeeded(peer);
    EXPECT_EQ(throttle.waitFor(peer, t0 + 300s), 0s);
    // Failures spread wider than the window never add up.
    LoginThrottle spread;
    // Failures 11 minutes apart never put five into one ten-minute window.
    for (int i = 0; i < 10; ++i) spread.failed(other, t0 + i * 11min);
    EXPECT_EQ(spread.waitFor(other, t0 + 99min), 0s);
}

}  // namespace
}  // namespace vc
