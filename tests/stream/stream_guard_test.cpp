// A live stream facing a network: connection caps at accept, the listen address, and the
// bookkeeping of failed logins (a growing delay, one report per peer per minute).
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QTcpServer>
#include <QTcpSocket>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <vector>

#include "camera/stream/live_stream_server.h"
#include "camera/stream/peer_guard.h"
#include "support/wait.h"
#include "support/free_port.h"

namespace vc {
namespace {

using namespace std::chrono_literals;
using vc::testing::waitUntil;
using vc::testing::freeTcpPort;

TEST(PeerGuard, CapsPerPeerAndInAll) {
    PeerGuard g(PeerLimits{2, 3});
    EXPECT_TRUE(g.admit("10.0.0.1"));
    EXPECT_TRUE(g.admit("10.0.0.1"));
    EXPECT_FALSE(g.admit("10.0.0.1")) << "a third from one peer";
    EXPECT_TRUE(g.admit("10.0.0.2"));
    EXPECT_FALSE(g.admit("10.0.0.3")) << "a fourth in all";
    g.release("10.0.0.1");
    EXPECT_TRUE(g.admit("10.0.0.3"));
    EXPECT_EQ(g.connections(), 3);
    g.release("10.9.9.9");  // never admitted: no effect
    EXPECT_EQ(g.connections(), 3);
}

// The first two failures of a peer are free, and each later one waits a further second, capped at
// three. A peer's first failure is reported at once, and a later one only after a minute, with the
// count of failures since the last report.
TEST(PeerGuard, FailuresWaitLongerAndAreReportedOncePerMinute) {
    PeerLimits limits;
    limits.freeFailures = 2;
    limits.delayStep = 1000ms;
    limits.maxDelay = 3000ms;
    PeerGuard g(limits);
    // Every step passes its own time to failed(), so the test runs without waiting on a real
    // clock.
    const auto t0 = PeerGuard::Clock::time_point{} + std::chrono::hours(1);
    struct Step {
        int atSeconds;
        const char *peer;
        int delayMs;
        bool report;
        int count;
    };
    // At 60 s the report counts six: the unreported failures at 1 to 5 plus this one. At 2000 s
    // the delay starts again at 0, while the count of 2 includes the unreported failure at 61.
    const Step steps[] = {
        {0, "a", 0, true, 1},     {1, "a", 0, false, 0},    {2, "a", 1000, false, 0}, {3, "a", 2000, false, 0},
        {4, "a", 3000, false, 0}, {5, "a", 3000, false, 0}, {6, "b", 0, true, 1},     {60, "a", 3000, true, 6},
        {61, "a", 3000, false, 0}, {2000, "a", 0, true, 2},  // forgotten after ten quiet minutes
    };
    for (const Step &s : steps) {
        const PeerGuard::Refusal r = g.failed(s.peer, t0 + std::chrono::seconds(s.atSeconds));
        EXPECT_EQ(r.delay.count(), s.delayMs) << s.atSeconds;
        EXPECT_EQ(r.report, s.report) << s.atSeconds;
        // The count is checked only on steps that report.
        if (s.report) EXPECT_EQ(r.failuresSinceReport, s.count) << s.atSeconds;
    }
    // b failed at 6 and 7 s, its two free failures, so the one at 8 s waits one step: 1000 ms.
    g.failed("b", t0 + 7s);
    EXPECT_EQ(g.failed("b", t0 + 8s).delay.count(), 1000);
    g.succeeded("b");
    EXPECT_EQ(g.failed("b", t0 + 9s).delay.count(), 0) << "a good login forgives";
}

TEST(PeerGuard, MappedAddressesCountAsIPv4) {
    // The ::ffff: mapping is stripped, so both forms of one IPv4 host share one key. A real IPv6
    // address keeps its own form.
    EXPECT_EQ(PeerGuard::peerKey(QHostAddress("::ffff:192.0.2.7")), QStringLiteral("192.0.2.7"));
    EXPECT_EQ(PeerGuard::peerKey(QHostAddress("192.0.2.7")), QStringLiteral("192.0.2.7"));
    EXPECT_EQ(PeerGuard::peerKey(QHostAddress("2001:db8::1")), QStringLiteral("2001:db8::1"));
}

// A raw connection from `from` that sends nothing; -1 when it cannot connect.
int idleConnection(quint16 port, const char *from) {
    // Binding a chosen 127.0.0.x source before connecting makes each loopback connection appear to
    // come from a distinct peer.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, from, &local.sin_addr);
    ::bind(fd, reinterpret_cast<sockaddr *>(&local), sizeof local);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof to) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// True when the server closes `fd` within `ms`.
bool closedWithin(int fd, int ms) {
    ::timeval timeout{ms / 1000, (ms % 1000) * 1000};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    char buf[64];
    // recv returns 0 on an orderly close and reports ECONNRESET on a reset. Running out the
    // receive timeout gives -1 with another errno, which counts as still open.
    return ::recv(fd, buf, sizeof buf, 0) == 0 || errno == ECONNRESET;
}

TEST(StreamGuard, ConnectionsOverACapAreClosedAtAccept) {
    LiveStreamServer server("cam06");
    server.setLimits(PeerLimits{3, 4});
    const quint16 port = freeTcpPort();
    ASSERT_TRUE(server.start(port, "pw"));
    std::vector<int> held;
    for (const char *from : {"127.0.0.1", "127.0.0.1", "127.0.0.1", "127.0.0.2"}) {
        held.push_back(idleConnection(port, from));
        ASSERT_GE(held.back(), 0);
    }
    QElapsedTimer t;
    t.start();
    for (const char *from : {"127.0.0.1", "127.0.0.3"}) {  // over the peer's cap; over the total
        const int extra = idleConnection(port, from);
        EXPECT_TRUE(closedWithin(extra, 3000)) << from;
        ::close(extra);
    }
    // Both extra connections together closing within three seconds shows neither waited out the
    // three-second read window.
    EXPECT_LT(t.elapsed(), 3000) << "closed at accept, not at the request deadline";
    // Each held connection must still be open: the 50 ms read times out instead of seeing a close.
    for (int fd : held) EXPECT_FALSE(closedWithin(fd, 50)) << "held within the caps";
    for (int fd : held) ::close(fd);
}

TEST(StreamGuard, WrongPasswordsWaitLongerAndAreReportedOnce) {
    LiveStreamServer server("cam07");
    PeerLimits limits;
    limits.freeFailures = 1;
    limits.delayStep = 600ms;
    server.setLimits(limits);
    const quint16 port = freeTcpPort();
    ASSERT_TRUE(server.start(port, "pw"));
    QSignalSpy reports(&server, &LiveStreamServer::loginRefused);
    // Sends one snapshot request with the given header lines and returns the status line and the
    // milliseconds from writing to reading it. A JPEG is published on every poll, so the server
    // always has a picture to answer with.
    auto ask = [&](const QByteArray &auth) {
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, port);
        if (!s.waitForConnected(2000)) return std::pair<QByteArray, qint64>("no connection", 0);
        QElapsedTimer t;
        t.start();
        s.write("GET /snapshot.jpg HTTP/1.1\r\n" + auth + "\r\n");
        QByteArray got;
        waitUntil([&] {
            server.publishJpeg("\xff\xd8 a picture \xff\xd9");  // as a camera would
            got += s.readAll();
            return got.contains("\r\n");
        }, 8000);
        return std::pair<QByteArray, qint64>(got.left(got.indexOf("\r\n")), t.elapsed());
    };
    const QByteArray wrong = "Authorization: Basic " + QByteArray("v:guess").toBase64() + "\r\n";
    // The first wrong password must still be free, so this request without credentials is not
    // counted as a failed login.
    const auto none = ask("");
    EXPECT_EQ(none.first, QByteArray("HTTP/1.1 401 Unauthorized"));
    // With one free failure and a 600 ms step, the second wrong password waits about 600 ms and
    // the third about 1200. The bounds of 550 and 1150 leave room for timer slack.
    const auto first = ask(wrong), second = ask(wrong), third = ask(wrong);
    for (const auto &a : {first, second, third}) EXPECT_EQ(a.first, QByteArray("HTTP/1.1 401 Unauthorized"));
    EXPECT_LT(first.second, 500) << "the first wrong password is answered at once";
    EXPECT_GE(second.second, 550);
    EXPECT_GE(third.second, 1150);
    ASSERT_TRUE(waitUntil([&] { return reports.size() >= 1; }));
    // The extra 100 ms lets a second report arrive if one were sent. The single report carries the
    // peer's key and a count of 1.
    QTest::qWait(100);
    ASSERT_EQ(reports.size(), 1) << "one report per peer per minute";
    EXPECT_EQ(reports[0][0].toString(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(reports[0][1].toInt(), 1);
    // After three failures, the right password is still answered at once with 200.
    const auto good = ask("Authorization: Basic " + QByteArray("v:pw").toBase64() + "\r\n");
    EXPECT_EQ(good.first, QByteArray("HTTP/1.1 200 OK"));
    EXPECT_LT(good.second, 500) << "the right password is not held back";
}

TEST(StreamGuard, ListensOnlyOnTheBindAddress) {
    LiveStreamServer server("cam08");
    const quint16 port = freeTcpPort();
    ASSERT_TRUE(server.start(port, "pw", "127.0.0.1"));
    QTcpSocket other;
    other.connectToHost(QHostAddress("127.0.0.2"), port);
    EXPECT_FALSE(other.waitForConnected(1000)) << "an address the stream does not listen on";
    QTcpSocket mine;
    mine.connectToHost(QHostAddress("127.0.0.1"), port);
    EXPECT_TRUE(mine.waitForConnected(1000));
    LiveStreamServer named("cam09");
    // A host name instead of a numeric address makes start() fail.
    EXPECT_FALSE(named.start(freeTcpPort(), "pw", "camera.example.org")) << "only numeric addresses";
}

}  // namespace
}  // namespace vc
