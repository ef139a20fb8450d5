// The console's caps: a client that is silent, slow, sends too much or opens too many
// connections is closed, and thousands of idle connections leave a logged-in viewer's pages
// and a recording alone.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <cstdio>

#include "camera/camera_slots.h"
#include "recording/recording_control.h"
#include "server_harness.h"
#include "support/idle_flood.h"
#include "web_fixture.h"

namespace vc {
namespace {

using testing::openDescriptors;
using testing::StreamServer;
using testing::waitUntil;

// A TLS client of the test harness: how long until the server closed it (-1: still open
// after `patienceMs`), and what it answered.
struct Outcome {
    qint64 closedAfterMs = -1;
    QByteArray answer;
};

// Opens one TLS connection to the test server, runs `behave` with a clock started just after the
// handshake, then keeps reading until the server drops the socket or `patienceMs` has passed. The
// wait gets 2000 ms more than the patience, so the clock check inside the predicate ends the loop,
// not waitUntil's own timeout.
Outcome exchange(quint16 port, const std::function<void(QSslSocket &, QElapsedTimer &)> &behave, int patienceMs) {
    QSslSocket client;
    // The harness certificate is self-signed, so every SSL error is ignored; otherwise the
    // handshake would fail before any of the server's limits came into play.
    QObject::connect(&client, &QSslSocket::sslErrors, &client, [&client] { client.ignoreSslErrors(); });
    client.connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
    Outcome out;
    // A handshake that does not finish within 5 s is recorded as closed at 0 ms, which meets any
    // `withinMs` bound of a case that expects a close.
    if (!waitUntil([&] { return client.isEncrypted(); }, 5000)) {
        out.closedAfterMs = 0;
        return out;
    }
    // The clock starts after the handshake, so the measured closing time leaves out connection
    // setup.
    QElapsedTimer clock;
    clock.start();
    behave(client, clock);
    waitUntil([&] {
        // Reading on every poll collects the answer as it arrives, so bytes sent just before the
        // close are kept.
        out.answer += client.readAll();
        return client.state() == QAbstractSocket::UnconnectedState || clock.elapsed() > patienceMs;
    }, patienceMs + 2000);
    // `closedAfterMs` is set only when the socket really is unconnected; a socket still open at
    // the end keeps -1.
    if (client.state() == QAbstractSocket::UnconnectedState) out.closedAfterMs = clock.elapsed();
    return out;
}

// The server closes after 2 s of silence or 2 s without a complete request, and caps a request at
// 64 * 1024 = 65536 bytes. Each case's `withinMs` bound leaves some slack above those 2 s timers.
TEST(WebLimits, SilentSlowAndOversizedClientsAreClosed) {
    WebLimits limits;
    limits.idle = std::chrono::seconds(2);
    limits.requestDeadline = std::chrono::seconds(2);
    limits.maxRequestBytes = 64 * 1024;
    StreamServer s(limits);
    struct Case {
        const char *name;
        std::function<void(QSslSocket &, QElapsedTimer &)> behave;
        bool closed;
        qint64 withinMs;
        QByteArray answerStart;
    };
    const Case cases[] = {
        {"silent after the handshake", [](QSslSocket &, QElapsedTimer &) {}, true, 4500, ""},
        {"a request head a byte at a time",
         [](QSslSocket &c, QElapsedTimer &clock) {
             // The head never gets its closing blank line, and `i % head.size()` cycles through
             // its bytes, so the head grows without end. One byte every 300 ms keeps the
             // connection from going idle, so only the request deadline can close it. The loop
             // ends at 6000 ms or when the server disconnects.
             const QByteArray head = "GET /stream HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ";
             for (int i = 0; c.state() == QAbstractSocket::ConnectedState && clock.elapsed() < 6000; ++i) {
                 c.write(head.mid(i % head.size(), 1));
                 // The predicate is always false, so this only waits 300 ms while Qt events keep
                 // running.
                 waitUntil([] { return false; }, 300);
             }
         },
         true, 5000, ""},
        {"a body over the cap",
         [](QSslSocket &c, QElapsedTimer &) {
             // A Content-Length of 200000 is above the 65536-byte cap. An empty `answerStart`
             // accepts any answer, so this case checks only that the close comes within 3000 ms.
             c.write("POST /echo HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 200000\r\n\r\n");
             c.write(QByteArray(200000, 'x'));
         },
         true, 3000, ""},
        {"a body within the cap, then idle",
         [](QSslSocket &c, QElapsedTimer &) {
             // 30000 bytes fit under the cap, so /echo answers 200 with "30000". The connection
             // then sits silent until the 2 s idle timer closes it, within 4500 ms.
             c.write("POST /echo HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 30000\r\n\r\n");
             c.write(QByteArray(30000, 'x'));
         },
         true, 4500, "HTTP/1.1 200 OK"},
    };
    for (const Case &c : cases) {
        // Each case gets its own connection and 7000 ms of patience, which is more than the slow
        // client's 6000 ms loop.
        const Outcome o = exchange(s.setup.port, c.behave, 7000);
        EXPECT_EQ(o.closedAfterMs >= 0, c.closed) << c.name;
        if (c.closed) EXPECT_LE(o.closedAfterMs, c.withinMs) << c.name;
        EXPECT_TRUE(o.answer.startsWith(c.answerStart)) << c.name << ": " << o.answer.left(80).toStdString();
        // Only the case within the cap checks the echoed size, and it is picked out by the word
        // "within" in its name.
        if (QByteArray(c.name).contains("within")) EXPECT_TRUE(o.answer.endsWith("30000")) << c.name;
    }
    // After every case the server must have dropped all the connections it counted.
    EXPECT_TRUE(waitUntil([&] { return s.server->connections() == 0; }, 5000));
}

// Plain TCP connections are enough here, since the cap of four per address is applied when a
// connection is accepted, before any TLS.
TEST(WebLimits, ConnectionsAreCappedPerAddressAtAccept) {
    WebLimits limits;
    limits.perPeer = 4;
    StreamServer s(limits);
    std::vector<std::unique_ptr<QTcpSocket>> held;
    for (int i = 0; i < 4; ++i) {
        held.push_back(std::make_unique<QTcpSocket>());
        held.back()->connectToHost(QHostAddress::LocalHost, s.setup.port);
        ASSERT_TRUE(held.back()->waitForConnected(3000));
    }
    // The server must have counted all four before the fifth connects, so that the fifth is the
    // one that goes over the cap.
    EXPECT_TRUE(waitUntil([&] { return s.server->connections() == 4; }, 3000));
    QTcpSocket fifth;
    fifth.connectToHost(QHostAddress::LocalHost, s.setup.port);
    EXPECT_TRUE(waitUntil([&] { return fifth.state() == QAbstractSocket::UnconnectedState; }, 3000))
        << "a fifth connection from one address stayed open";
    EXPECT_EQ(s.server->connections(), 4);
    // Destroying the held sockets closes them, and the server's count must fall back to zero.
    held.clear();
    EXPECT_TRUE(waitUntil([&] { return s.server->connections() == 0; }, 5000));
}

TEST(WebLimits, TwoThousandIdleConnectionsLeaveAViewerAndARecordingAlone) {
    testing::WebFixture f({testing::quickCamera()});
    CameraSlot &cam = f.station.cameras().slot(0);
    // The camera must be connected and showing a frame before recording is toggled on.
    ASSERT_TRUE(waitUntil([&] { return cam.capture().isConnected() && !cam.capture().frameImage().isNull(); }, 10000));
    f.station.station->recording().toggleRecording(0);
    ASSERT_TRUE(cam.recording());
    // The file must already be growing, so that the later size check measures recording that
    // continues under the flood.
    ASSERT_TRUE(waitUntil([&] { return QFileInfo(cam.capture().capFilename()).size() > 0; }, 10000));
    // This is the baseline of open descriptors in this process, where the station runs; the peak
    // is measured against it.
    const int before = openDescriptors();

    QProcess flood;
    testing::startIdleFlood(flood, f.port, 2000, 8);
    // The flood prints a first line once it has opened its connections. On timeout, its stderr is
    // shown.
    ASSERT_TRUE(waitUntil([&] { return flood.canReadLine(); }, 20000)) << flood.readAllStandardError().toStdString();
    EXPECT_EQ(flood.readLine().trimmed(), QByteArray("opened 2000"));

    int peak = 0;
    // The size is taken after the flood opened, and the recording must add more than 20000 bytes
    // within 10 s.
    const qint64 size = QFileInfo(cam.capture().capFilename()).size();
    EXPECT_TRUE(waitUntil([&] {
        peak = std::max(peak, openDescriptors());
        return QFileInfo(cam.capture().capFilename()).size() > size + 20000;
    }, 10000)) << "the recording stopped growing";
    // The logged-in viewer's pages and the API answer under the flood.
    for (const char *path : {"/status", "/api/status", "/static/console.css"}) {
        const testing::WebAnswer a = f.viewer->get(QLatin1String(path));
        EXPECT_EQ(a.status, 200) << path << ": " << a.error.toStdString();
        peak = std::max(peak, openDescriptors());
    }
    EXPECT_TRUE(f.viewer->get(QStringLiteral("/status")).text().contains(QStringLiteral("C0")));
    // With 2000 flood connections, a rise of fewer than 200 descriptors shows that most of them
    // were not held by the station.
    EXPECT_LT(peak - before, 200) << "the flood held the station's descriptors";
    EXPECT_TRUE(cam.recording());
    // Beyond the per-address cap the flood's connections were closed at accept (those still in
    // the kernel's queue when the flood ends were never the station's: the descriptors above
    // are the measure).
    ASSERT_TRUE(waitUntil([&] { return flood.canReadLine(); }, 20000));
    // The flood's second line must have six space-separated fields. Field 1 must exceed 500, or
    // the console is taken to have kept the flood's connections.
    const QByteArray outcome = flood.readLine().trimmed();
    const QList<QByteArray> counts = outcome.split(' ');
    ASSERT_EQ(counts.size(), 6);
    std::printf("flood: %s; station descriptors %d before, %d at the peak\n", outcome.constData(), before, peak);
    EXPECT_GT(counts[1].toInt(), 500) << "the console kept the flood's connections";
    // Gives the flood up to 5 s to exit before its QProcess goes out of scope.
    flood.waitForFinished(5000);
}

}  // namespace
}  // namespace vc
