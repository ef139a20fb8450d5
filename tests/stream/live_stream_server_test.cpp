// The live stream server over loopback: authentication, snapshots, the multipart stream,
// the viewer cap, slow viewers and hostile requests.
#include <gtest/gtest.h>

#include "support/wait.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <optional>
#include <vector>

#include "camera/stream/live_stream_server.h"
#include "support/free_port.h"

namespace vc {
namespace {
using vc::testing::freeTcpPort;

// The password every fixture server starts with, which get() sends by default.
const QByteArray kPassword = "s3cret";

// One CRLF-terminated header line, holding Base64 of user:password.
QByteArray authHeader(const QByteArray &userPassword) {
    return "Authorization: Basic " + userPassword.toBase64() + "\r\n";
}

// A whole request head ended by a blank line. Passing extra replaces the default authentication,
// so "" sends a request with no credentials.
QByteArray get(const QByteArray &path, const QByteArray &extra = authHeader("viewer:" + kPassword)) {
    return "GET " + path + " HTTP/1.1\r\nHost: localhost\r\n" + extra + "\r\n";
}

// A recognisable stand-in for frame n's JPEG; the server never looks inside.
QByteArray jpegOf(int n, int size = 2000) {
    // Marker bytes at both ends, the text "frame-n-", and padding with a letter chosen from n. The
    // total is size bytes: for jpegOf(3), 10 leading bytes, 1988 'd' bytes and 2 trailing bytes
    // make 2000. frameNumber can then rebuild the frame exactly and compare it.
    QByteArray b = "\xff\xd8" "frame-" + QByteArray::number(n) + '-';
    b += QByteArray(size - b.size() - 2, char('a' + n % 26));
    return b + "\xff\xd9";
}

// Sends raw bytes and collects the answer until the server closes (or 8 s pass); while
// waiting, publishes a frame now and then, as a camera would.
QByteArray exchange(quint16 port, const QByteArray &bytes, LiveStreamServer *camera = nullptr) {
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, port);
    if (!s.waitForConnected(2000)) return "no connection";
    s.write(bytes);
    QByteArray got;
    QDeadlineTimer deadline(8000);
    int n = 0;
    // Each pass publishes a new frame, so a waiting snapshot or stream always has one to send. The
    // loop ends when the server closes the connection or the deadline passes.
    while (!deadline.hasExpired() && s.state() == QAbstractSocket::ConnectedState) {
        if (camera) camera->publishJpeg(jpegOf(++n));
        s.waitForReadyRead(20);
        got += s.readAll();
    }
    // Picks up any bytes that arrived together with the close.
    return got + s.readAll();
}

// Splits a multipart body into its JPEGs; nullopt when the framing is broken. A trailing
// incomplete part is left out.
std::optional<std::vector<QByteArray>> parts(const QByteArray &stream) {
    // The first blank line ends the response head; a stream without one gives an empty list rather
    // than nullopt.
    const int start = stream.indexOf("\r\n\r\n");
    if (start < 0) return std::vector<QByteArray>{};
    std::vector<QByteArray> out;
    int pos = start + 4;
    while (pos < stream.size()) {
        const int headEnd = stream.indexOf("\r\n\r\n", pos);
        if (headEnd < 0) break;
        const QByteArray head = stream.mid(pos, headEnd - pos);
        // Each part must start with the boundary, type and length lines exactly as the server
        // writes them.
        if (!head.startsWith("--vcframe\r\nContent-Type: image/jpeg\r\nContent-Length: ")) return std::nullopt;
        bool ok = false;
        // The length is the text after the last space in the part's head.
        const int length = head.mid(head.lastIndexOf(' ') + 1).toInt(&ok);
        if (!ok) return std::nullopt;
        // A part whose body and trailing CRLF have not fully arrived ends the parse without
        // counting as an error.
        if (headEnd + 4 + length + 2 > stream.size()) break;
        // The body must be followed by CRLF; anything else means the stated length disagrees with
        // the bytes sent.
        if (stream.mid(headEnd + 4 + length, 2) != "\r\n") return std::nullopt;
        out.push_back(stream.mid(headEnd + 4, length));
        pos = headEnd + 4 + length + 2;
    }
    return out;
}

// Frame number of one of our stand-ins, -1 when it is not one intact.
int frameNumber(const QByteArray &jpeg) {
    if (!jpeg.startsWith("\xff\xd8" "frame-")) return -1;
    // The two marker bytes plus "frame-" take 8 bytes, so the digits run from offset 8 to the next
    // '-'. Rebuilding at the same size catches any damaged byte.
    const int n = jpeg.mid(8, jpeg.indexOf('-', 8) - 8).toInt();
    return jpeg == jpegOf(n, jpeg.size()) ? n : -1;
}

// Number of the last complete frame of a stream, -1 when none.
int lastFrame(const QByteArray &stream) {
    const auto frames = parts(stream);
    // Both broken framing and an empty stream give -1.
    return frames && !frames->empty() ? frameNumber(frames->back()) : -1;
}

class LiveStream : public ::testing::Test {
protected:
    void SetUp() override {
        // Each test gets a fresh port, so servers from earlier tests cannot collide with it.
        port = freeTcpPort();
        // The growing delay after wrong passwords has its own tests (stream_guard_test).
        PeerLimits noDelay;
        // With 1000 failures allowed, the wrong passwords in these tests are never slowed down.
        noDelay.freeFailures = 1000;
        server.setLimits(noDelay);
        ASSERT_TRUE(server.start(port, QString::fromUtf8(kPassword)));
    }
    quint16 port = 0;
    // The name becomes the prefix of the server thread's name, checked in the last test.
    LiveStreamServer server{"cam03"};
};

// Each header set is tried on the snapshot and the stream paths. Refusals must be 401 with a Basic
// challenge and no frame bytes, even though exchange keeps publishing frames. Any user name is
// accepted with the right password.
TEST_F(LiveStream, AuthenticationTable) {
    struct Case {
        QByteArray headers;
        bool admitted;
    };
    const Case cases[] = {
        {"", false},
        {authHeader("viewer:wrong"), false},
        {authHeader("viewer:" + kPassword + "x"), false},
        {"Authorization: Bearer " + kPassword + "\r\n", false},
        {authHeader("viewer:" + kPassword), true},
        {authHeader("anyone:" + kPassword), true},
    };
    for (const Case &c : cases) {
        for (const QByteArray &path : {QByteArray("/snapshot.jpg"), QByteArray("/")}) {
            if (c.admitted && path == "/") continue;  // the stream never ends; see below
            const QByteArray answer = exchange(port, get(path, c.headers), &server);
            if (c.admitted) {
                EXPECT_TRUE(answer.startsWith("HTTP/1.1 200")) << answer.left(60).toStdString();
            } else {
                EXPECT_TRUE(answer.startsWith("HTTP/1.1 401")) << c.headers.toStdString() << path.toStdString();
                EXPECT_TRUE(answer.contains("\r\nWWW-Authenticate: Basic realm="));
                EXPECT_FALSE(answer.contains("frame-")) << "a picture went out without the password";
            }
        }
    }
}

// Start refuses an empty password, so nothing listens on the port and exchange never connects.
TEST_F(LiveStream, EmptyPasswordServesNothing) {
    LiveStreamServer open("cam04");
    const quint16 p = freeTcpPort();
    EXPECT_FALSE(open.start(p, QString())) << "a stream without a password must not start";
    EXPECT_FALSE(open.isRunning());
    EXPECT_EQ(exchange(p, get("/snapshot.jpg", authHeader("viewer:")), &open), QByteArray("no connection"));
}

// A frame published 1.2 s before the request is not served. The reply waits until the server wants
// frames, gets frame 2 as image/jpeg, and the server stops wanting frames once the reply is
// answered.
TEST_F(LiveStream, SnapshotWaitsForTheNextFrameOverQNetworkAccessManager) {
    server.publishJpeg(jpegOf(1));  // published before anyone asked...
    QTest::qWait(1200);             // ...and now too old to be "the current picture"
    QNetworkAccessManager nam;
    QNetworkRequest request(QUrl(QString("http://127.0.0.1:%1/snapshot.jpg").arg(port)));
    request.setRawHeader("Authorization", "Basic " + ("viewer:" + kPassword).toBase64());
    std::unique_ptr<QNetworkReply> reply(nam.get(request));
    ASSERT_TRUE(vc::testing::waitUntil([&] { return server.wantsFrames(); }, 3000));
    server.publishJpeg(jpegOf(2));
    ASSERT_TRUE(vc::testing::waitUntil([&] { return reply->isFinished(); }, 5000));
    EXPECT_EQ(reply->error(), QNetworkReply::NoError);
    EXPECT_EQ(reply->header(QNetworkRequest::ContentTypeHeader).toString(), "image/jpeg");
    EXPECT_EQ(reply->readAll(), jpegOf(2));
    ASSERT_TRUE(vc::testing::waitUntil([&] { return !server.wantsFrames(); }, 3000));
}

// One stream viewer sets viewerCount to 1 and turns wantsFrames on. Six frames, each published
// only after the previous one arrived, must come back in order in well-formed parts. After the
// disconnect the count falls to 0 and wantsFrames clears.
TEST_F(LiveStream, StreamDeliversSuccessiveFramesInOrder) {
    QTcpSocket viewer;
    viewer.connectToHost(QHostAddress::LocalHost, port);
    ASSERT_TRUE(viewer.waitForConnected(2000));
    viewer.write(get("/"));
    ASSERT_TRUE(vc::testing::waitUntil([&] { return server.viewerCount() == 1; }, 3000)) << "server.viewerCount() reaches 1";
    EXPECT_TRUE(server.wantsFrames());
    QByteArray got;
    for (int n = 1; n <= 6; ++n) {
        server.publishJpeg(jpegOf(n));
        // Each frame arrives before the next is published.
        QDeadlineTimer deadline(3000);
        while (!deadline.hasExpired() && !got.contains("frame-" + QByteArray::number(n) + '-')) {
            viewer.waitForReadyRead(50);
            got += viewer.readAll();
        }
    }
    EXPECT_TRUE(got.startsWith("HTTP/1.1 200 OK\r\n"));
    EXPECT_TRUE(got.contains("\r\nContent-Type: multipart/x-mixed-replace; boundary=vcframe\r\n"));
    const auto frames = parts(got);
    ASSERT_TRUE(frames.has_value()) << "broken multipart framing";
    std::vector<int> numbers;
    for (const QByteArray &f : *frames) numbers.push_back(frameNumber(f));
    EXPECT_EQ(numbers, (std::vector<int>{1, 2, 3, 4, 5, 6}));
    viewer.disconnectFromHost();
    ASSERT_TRUE(vc::testing::waitUntil([&] { return server.viewerCount() == 0; }, 3000)) << "server.viewerCount() reaches 0";
    EXPECT_FALSE(server.wantsFrames());
}

// Eight stream viewers fill the cap, and a ninth stream request gets 503. A snapshot still gets
// 200 because it does not take a viewer's place. Aborting one viewer frees a place for a late one.
TEST_F(LiveStream, NinthViewerIsTurnedAway) {
    std::vector<std::unique_ptr<QTcpSocket>> viewers;
    for (int i = 0; i < 8; ++i) {
        viewers.push_back(std::make_unique<QTcpSocket>());
        viewers.back()->connectToHost(QHostAddress::LocalHost, port);
        ASSERT_TRUE(viewers.back()->waitForConnected(2000));
        viewers.back()->write(get("/"));
    }
    ASSERT_TRUE(vc::testing::waitUntil([&] { return server.viewerCount() == 8; }, 3000)) << "server.viewerCount() reaches 8";
    EXPECT_TRUE(exchange(port, get("/"), &server).startsWith("HTTP/1.1 503"));
    EXPECT_TRUE(exchange(port, get("/snapshot.jpg"), &server).startsWith("HTTP/1.1 200"));  // not a viewer
    viewers.front()->abort();
    ASSERT_TRUE(vc::testing::waitUntil([&] { return server.viewerCount() == 7; }, 3000)) << "server.viewerCount() reaches 7";
    QTcpSocket late;
    late.connectToHost(QHostAddress::LocalHost, port);
    ASSERT_TRUE(late.waitForConnected(2000));
    late.write(get("/"));
    ASSERT_TRUE(vc::testing::waitUntil([&] { return server.viewerCount() == 8; }, 3000)) << "server.viewerCount() reaches 8";
}

// A viewer that stops reading: the camera publishes on, another viewer keeps up, and the
// stalled one later finds whole frames with most of the run skipped.
TEST_F(LiveStream, ViewerThatNeverReadsHoldsBackNobody) {
    // A raw socket whose receive buffer is set to 4096 bytes before connecting. The buffer fills
    // almost at once and this socket never reads, so the server's writes to it back up.
    const int stalled = ::socket(AF_INET, SOCK_STREAM, 0);
    const int small = 4096;
    ::setsockopt(stalled, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(stalled, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
    const QByteArray request = get("/");
    ASSERT_EQ(::send(stalled, request.constData(), size_t(request.size()), 0), request.size());

    QTcpSocket fast;
    fast.connectToHost(QHostAddress::LocalHost, port);
    ASSERT_TRUE(fast.waitForConnected(2000));
    fast.write(get("/"));
    ASSERT_TRUE(vc::testing::waitUntil([&] { return server.viewerCount() == 2; }, 3000)) << "server.viewerCount() reaches 2";

    // 150 frames of 300 000 bytes, about 45 MB, far beyond what the stalled connection can hold.
    constexpr int kFrames = 150, kSize = 300 * 1000;
    QByteArray fastGot;
    for (int n = 1; n <= kFrames; ++n) {
        server.publishJpeg(jpegOf(n, kSize));
        // A short read after each frame keeps the fast viewer draining while frames are published.
        fast.waitForReadyRead(5);
        fastGot += fast.readAll();
    }
    QDeadlineTimer deadline(5000);
    // Keeps reading until the fast viewer's last complete frame is 150, or 5 s pass.
    while (!deadline.hasExpired() && lastFrame(fastGot) != kFrames) {
        fast.waitForReadyRead(50);
        fastGot += fast.readAll();
    }
    const auto fastFrames = parts(fastGot);
    ASSERT_TRUE(fastFrames.has_value());
    ASSERT_FALSE(fastFrames->empty());
    EXPECT_EQ(frameNumber(fastFrames->back()), kFrames) << "the reading viewer did not get the newest frame";

    // Now the stalled viewer reads: what it gets is well-formed, ends with the newest frame,
    // and is a small part of what was published.
    QByteArray stalledGot;
    deadline = QDeadlineTimer(10000);
    char buf[65536];
    while (!deadline.hasExpired()) {
        if (lastFrame(stalledGot) == kFrames) break;
        // MSG_DONTWAIT makes recv return at once when nothing is waiting. The qWait that follows
        // runs the event loop meanwhile.
        const ssize_t n = ::recv(stalled, buf, sizeof buf, MSG_DONTWAIT);
        if (n > 0) stalledGot.append(buf, int(n));
        else QTest::qWait(5);
    }
    ::close(stalled);
    const auto stalledFrames = parts(stalledGot);
    ASSERT_TRUE(stalledFrames.has_value()) << "broken framing for the slow viewer";
    ASSERT_FALSE(stalledFrames->empty());
    EXPECT_EQ(frameNumber(stalledFrames->back()), kFrames);
    // Fewer than 50 of the 150 frames means most of the run was skipped, not queued for this
    // viewer.
    EXPECT_LT(stalledFrames->size(), size_t(kFrames / 3));
    for (const QByteArray &f : *stalledFrames) EXPECT_GT(frameNumber(f), 0) << "a damaged frame";
}

// Every malformed request gets its status and a closed connection, never frame bytes. Binary noise
// and a request with no version get 400, POST gets 405, an unknown path 404, and a 20000-byte
// header 431. An unfinished head gets no answer at all, and "" matches the empty reply.
TEST_F(LiveStream, HostileRequestsAreAnsweredAndClosed) {
    struct Case {
        QByteArray bytes;
        QByteArray statusLine;
    };
    const Case cases[] = {
        {QByteArray("\x16\x03\x01\x02\x00\x01\xfc\x03\x03\r\n\r\n", 13), "HTTP/1.1 400"},
        {"GET /snapshot.jpg\r\n\r\n", "HTTP/1.1 400"},
        {"POST / HTTP/1.1\r\n" + authHeader("viewer:" + kPassword) + "\r\n", "HTTP/1.1 405"},
        {get("/cgi-bin/admin"), "HTTP/1.1 404"},
        {"GET / HTTP/1.1\r\nX-Long: " + QByteArray(20000, 'a'), "HTTP/1.1 431"},
        {"GET / HTTP/1.1\r\nHost", ""},  // never completed: closed after its deadline
    };
    for (const Case &c : cases) {
        const QByteArray answer = exchange(port, c.bytes, &server);
        EXPECT_TRUE(answer.startsWith(c.statusLine)) << c.bytes.left(30).toStdString() << " -> "
                                                     << answer.left(40).toStdString();
        EXPECT_FALSE(answer.contains("frame-"));
    }
    // A peer that shuts its sending side half-way through a request.
    const int half = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(half, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
    ASSERT_EQ(::send(half, "GET /snap", 9, 0), 9);
    ::shutdown(half, SHUT_WR);
    char buf[256];
    ::timeval timeout{8, 0};
    ::setsockopt(half, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    // The receive timeout limits the wait to 8 s. recv returns 0 only when the server closes the
    // connection in order, and -1 on timeout fails the check.
    EXPECT_EQ(::recv(half, buf, sizeof buf, 0), 0) << "the server should close the connection";
    ::close(half);
    // The server still serves.
    EXPECT_TRUE(exchange(port, get("/snapshot.jpg"), &server).startsWith("HTTP/1.1 200"));
}

// Each thread of the process has a directory under /proc/self/task with its name in comm;
// trimmed() drops the newline.
QStringList threadNames() {
    QStringList names;
    for (const QString &task : QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm("/proc/self/task/" + task + "/comm");
        if (comm.open(QIODevice::ReadOnly)) names << QString::fromUtf8(comm.readAll()).trimmed();
    }
    return names;
}

// The running server owns a thread named cam03:stream. A second server cannot start on the same
// port until stop() has freed it, and the thread is gone after the stop.
TEST_F(LiveStream, OwnNamedThreadAndPortThatCannotBeBound) {
    EXPECT_TRUE(server.isRunning());
    ASSERT_TRUE(vc::testing::waitUntil([&] { return threadNames().contains("cam03:stream"); }, 2000));
    LiveStreamServer second("cam05");
    EXPECT_FALSE(second.start(port, "x")) << "the port is taken";
    EXPECT_FALSE(second.isRunning());
    server.stop();
    EXPECT_FALSE(server.isRunning());
    ASSERT_TRUE(vc::testing::waitUntil([&] { return !threadNames().contains("cam03:stream"); }, 2000));
    EXPECT_TRUE(second.start(port, "x")) << "stop() frees the port";
    server.publishJpeg(jpegOf(1));  // publishing to a stopped server is harmless
}

}  // namespace
}  // namespace vc
