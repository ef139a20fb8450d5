// A never-ending response (the live MJPEG and the fragmented MP4 of playback) streams for as
// long as its client stays, skips what a client that stops reading cannot take, and is freed
// with its connection when the client leaves.
#include <gtest/gtest.h>

#include <QPointer>
#include <QProcess>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QTemporaryDir>

#include "support/free_port.h"
#include "support/wait.h"
#include "server_harness.h"

namespace vc {
namespace {

using testing::StreamServer;
using testing::waitUntil;

TEST(WebStreamResponse, StreamsUntilTheClientLeavesAndIsFreedThen) {
    StreamServer s;
    auto client = s.open();
    ASSERT_FALSE(s.stream.isNull());
    bool closed = false;
    QObject::connect(s.stream.data(), &WebStream::closed, [&closed] { closed = true; });
    QByteArray got;
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(s.stream->write("--frame\r\nContent-Type: text/plain\r\n\r\npart " + QByteArray::number(i) + "\r\n"));
        waitUntil([&] { got += client->readAll(); return got.contains("part " + QByteArray::number(i) + "\r\n"); }, 3000);
    }
    EXPECT_TRUE(got.startsWith("HTTP/1.1 200 OK\r\n")) << got.left(200).toStdString();
    EXPECT_TRUE(got.contains("Content-Type: multipart/x-mixed-replace; boundary=frame\r\n"));
    EXPECT_FALSE(got.contains("Content-Length"));
    EXPECT_TRUE(got.contains("part 19\r\n"));
    EXPECT_EQ(s.server->connections(), 1);

    client->abort();
    client.reset();
    EXPECT_TRUE(waitUntil([&] { return s.stream.isNull(); }, 5000)) << "the stream outlived its client";
    EXPECT_TRUE(closed);
    EXPECT_TRUE(waitUntil([&] { return s.server->connections() == 0; }, 5000));
}

// A TLS client in a process of its own that asks for the stream and then reads nothing.
const char *kStalledClient = R"(
import socket, ssl, sys, time
ctx = ssl.create_default_context()
ctx.check_hostname = False
ctx.verify_mode = ssl.CERT_NONE
raw = socket.socket()
raw.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
raw.connect(("127.0.0.1", int(sys.argv[1])))
s = ctx.wrap_socket(raw)
s.sendall(b"GET /stream HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")
print("asked", flush=True)
time.sleep(30)
)";

TEST(WebStreamResponse, AClientThatStopsReadingHasChunksSkippedNotQueued) {
    StreamServer s;
    QProcess client;
    client.start(QStringLiteral("python3"), {QStringLiteral("-c"), QLatin1String(kStalledClient),
                                             QString::number(s.setup.port)});
    ASSERT_TRUE(waitUntil([&] { return !s.stream.isNull(); }, 10000)) << client.readAllStandardError().toStdString();
    const QByteArray chunk(256 * 1024, 'x');
    int written = 0, refused = 0;
    for (int i = 0; i < 400 && refused == 0; ++i) {
        if (s.stream->write(chunk)) ++written;
        else ++refused;
        waitUntil([] { return false; }, 5);
    }
    EXPECT_EQ(refused, 1) << "a stalled client's stream took " << written << " chunks";
    EXPECT_LE(s.stream->backlog(), WebStream::kMaxBacklog + chunk.size());
    client.kill();
    client.waitForFinished(3000);
    EXPECT_TRUE(waitUntil([&] { return s.stream.isNull(); }, 5000)) << "the stream outlived its client";
}

}  // namespace
}  // namespace vc
