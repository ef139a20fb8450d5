// A camera URL cannot steer FFmpeg elsewhere: redirects, playlists and session descriptions
// that point at files, other protocols or the network are refused; a silent peer or an
// unresolvable host ends in a retry, not a hang.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QLocalServer>
#include <QMap>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>
#include <atomic>
#include <thread>

#include "camera/capture/host_lookup.h"
#include "capture_test_support.h"

namespace vc {

using test::waitFor;

namespace {

// An HTTP server on the main thread answering each path with a fixed reply, counting requests.
class HttpServer {
public:
    // Every accepted socket answers on readyRead and deletes itself once disconnected.
    HttpServer() {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            while (QTcpSocket *socket = server_.nextPendingConnection()) {
                // Using the socket as the context object makes each connection end with its
                // socket.
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { answer(socket); });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    QString url(const QString &path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path); }
    void reply(const QByteArray &path, const QByteArray &head, const QByteArray &body = {}) {
        // Each reply is stored whole, with Content-Length and Connection: close. head carries no
        // trailing CRLF because this join adds it.
        replies_[path] = head + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    }
    int requests(const QByteArray &path) const { return requests_.value(path); }

private:
    void answer(QTcpSocket *socket) {
        // peek leaves the bytes buffered, so a request still missing its blank line waits for the
        // next readyRead. Only a complete request is consumed.
        const QByteArray request = socket->peek(8192);
        if (!request.contains("\r\n\r\n")) return;
        socket->readAll();
        // The path is the second space-separated field of the request line. value(1) gives an
        // empty path if there is none.
        const QByteArray path = request.split(' ').value(1);
        ++requests_[path];
        // Paths without a stored reply get an empty 404.
        socket->write(replies_.value(path, "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"));
        socket->disconnectFromHost();
    }
    QTcpServer server_;
    QMap<QByteArray, QByteArray> replies_;
    QMap<QByteArray, int> requests_;
};

// Writes a short test video with the ffmpeg tool: `format` "avi" (Motion JPEG) or "mpegts".
QString makeVideo(const QTemporaryDir &dir, const QString &name, const QString &format) {
    const QString path = dir.filePath(name);
    QStringList args{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
                     QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("testsrc=size=160x120:rate=10"),
                     QStringLiteral("-t"), QStringLiteral("3"), QStringLiteral("-c:v")};
    // AVI carries Motion JPEG and MPEG-TS carries MPEG-2 video. An empty path is returned if the
    // ffmpeg tool fails.
    args << (format == QLatin1String("avi") ? QStringLiteral("mjpeg") : QStringLiteral("mpeg2video"))
         << QStringLiteral("-f") << format << path;
    return QProcess::execute(QStringLiteral("ffmpeg"), args) == 0 ? path : QString();
}

quint16 freeUdpPort() {
    QUdpSocket s;
    s.bind(QHostAddress::LocalHost, 0);
    // Binding port 0 lets the system choose a free port. The socket releases it when it goes out
    // of scope.
    return s.localPort();
}

// An RTP/JPEG stream to 127.0.0.1:port from the ffmpeg tool, and its session description.
class RtpSender {
public:
    explicit RtpSender(quint16 port) : port_(port) {
        // -re sends at real-time pace. -huffman 0 keeps the standard Huffman tables that the RTP
        // JPEG payload format relies on.
        process_.start(QStringLiteral("ffmpeg"),
                       {QStringLiteral("-v"), QStringLiteral("quiet"), QStringLiteral("-re"), QStringLiteral("-f"),
                        QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("testsrc=size=160x120:rate=10"),
                        QStringLiteral("-pix_fmt"), QStringLiteral("yuvj420p"), QStringLiteral("-c:v"),
                        QStringLiteral("mjpeg"), QStringLiteral("-huffman"), QStringLiteral("0"), QStringLiteral("-f"),
                        QStringLiteral("rtp"), QStringLiteral("rtp://127.0.0.1:%1").arg(port)});
        process_.waitForStarted();
    }
    ~RtpSender() {
        process_.kill();
        process_.waitForFinished();
    }
    QByteArray sdp() const {
        // This is a minimal session description for the sender's port. Payload type 26 is the
        // static RTP type for JPEG.
        return "v=0\r\no=- 0 0 IN IP4 127.0.0.1\r\ns=camera\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\nm=video " +
               QByteArray::number(port_) + " RTP/AVP 26\r\n";
    }

private:
    quint16 port_;
    QProcess process_;
};

// Connects a control to `url` and waits until its first open attempt has failed.
struct Attempt {
    // The profile lists the URL as its single device, which the control opens as device 0.
    explicit Attempt(const QString &url) : profile({QStringLiteral("Cam=") + url}) {
        control = std::make_unique<CaptureControl>(QStringLiteral("V9"), profile.devices());
        control->choices.videoDeviceIndex = 0;
        control->setConnected(true);
    }
    // Disconnecting runs in the destructor body, before the members are destroyed. Within the
    // members, control, declared last, goes before profile.
    ~Attempt() { control->setConnected(false); }
    // refused is true only if a problem is reported within the timeout, the signal is marked lost,
    // and not one frame was decoded.
    bool refused(int timeoutMs = 8000) {
        return waitFor([&] { return control->sourceProblem() != SourceProblem::None; }, timeoutMs) &&
               control->isSignalLost() && control->captureStats().framesDecoded == 0;
    }
    test::ProfileFolder profile;
    std::unique_ptr<CaptureControl> control;
};

}  // namespace

TEST(SourceSafety, ANetworkCameraCannotRedirectFfmpegToFilesOrOtherProtocols) {
    QTemporaryDir dir;
    const QString avi = makeVideo(dir, QStringLiteral("local.avi"), QStringLiteral("avi"));
    const QString ts = makeVideo(dir, QStringLiteral("segment.ts"), QStringLiteral("mpegts"));
    ASSERT_FALSE(avi.isEmpty());
    ASSERT_FALSE(ts.isEmpty());
    {
        // The targets are good videos: were they followed, pictures would arrive.
        Attempt direct(avi);
        // Playing the file directly shows it yields pictures, so the zero frames below come from
        // refusal and not from a broken video.
        ASSERT_TRUE(waitFor([&] { return direct.control->captureStats().framesDecoded > 3; }, 8000));
    }
    HttpServer http;
    RtpSender rtp(freeUdpPort());
    http.reply("/redirect", "HTTP/1.1 302 Found\r\nLocation: file://" + avi.toUtf8());
    http.reply("/live.m3u8", "HTTP/1.1 200 OK\r\nContent-Type: application/vnd.apple.mpegurl",
               "#EXTM3U\n#EXT-X-TARGETDURATION:3\n#EXTINF:3,\nfile://" + ts.toUtf8() + "\n#EXT-X-ENDLIST\n");
    // The ffconcat list names the local AVI as its only entry.
    http.reply("/list.ffconcat", "HTTP/1.1 200 OK", "ffconcat version 1.0\nfile file:" + avi.toUtf8() + "\n");
    // A session description over HTTP would take FFmpeg onto RTP and UDP.
    http.reply("/camera.sdp", "HTTP/1.1 200 OK\r\nContent-Type: application/sdp", rtp.sdp());
    for (const char *path : {"/redirect", "/live.m3u8", "/list.ffconcat", "/camera.sdp"}) {
        SCOPED_TRACE(path);
        Attempt attempt(http.url(QLatin1String(path)));
        EXPECT_TRUE(attempt.refused());
        // At least one request shows that the HTTP server itself was asked, so the refusal
        // happened after its answer.
        EXPECT_GE(http.requests(path), 1) << "the camera itself was asked";
        QTest::qWait(1500);  // the next attempt is refused as well
        EXPECT_EQ(attempt.control->captureStats().framesDecoded, 0);
    }
}

TEST(SourceSafety, AFileSourceCannotReachTheNetwork) {
    QTemporaryDir dir;
    const QString ts = makeVideo(dir, QStringLiteral("segment.ts"), QStringLiteral("mpegts"));
    ASSERT_FALSE(ts.isEmpty());
    HttpServer http;
    QFile seg(ts);
    ASSERT_TRUE(seg.open(QIODevice::ReadOnly));
    http.reply("/segment.ts", "HTTP/1.1 200 OK\r\nContent-Type: video/mp2t", seg.readAll());
    // Any connection to this local socket is counted, and the count must stay zero.
    QLocalServer socket;
    ASSERT_TRUE(socket.listen(dir.filePath(QStringLiteral("camera.sock"))));
    int socketConnections = 0;
    QObject::connect(&socket, &QLocalServer::newConnection, [&] { ++socketConnections; });

    // The lambda writes the text to a file in the directory and returns that file's path for use
    // as a source.
    auto write = [&](const QString &name, const QByteArray &text) {
        QFile f(dir.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(text);
        return f.fileName();
    };
    const QByteArray segmentUrl = http.url(QStringLiteral("/segment.ts")).toUtf8();
    const QStringList sources{
        write(QStringLiteral("list.m3u8"),
              "#EXTM3U\n#EXT-X-TARGETDURATION:3\n#EXTINF:3,\n" + segmentUrl + "\n#EXT-X-ENDLIST\n"),
        write(QStringLiteral("list.ffconcat"), "ffconcat version 1.0\nfile " + segmentUrl + "\n"),
        // A name that FFmpeg would read as a protocol of its own.
        QStringLiteral("unix:") + socket.fullServerName(),
    };
    for (const QString &source : sources) {
        SCOPED_TRACE(source.toStdString());
        Attempt attempt(source);
        EXPECT_TRUE(attempt.refused());
        QTest::qWait(300);
    }
    // None of the three sources may fetch the HTTP segment or connect to the socket.
    EXPECT_EQ(http.requests("/segment.ts"), 0);
    EXPECT_EQ(socketConnections, 0);
}

TEST(SourceSafety, APeerThatAcceptsAndNeverAnswersIsLeftAndTriedAgain) {
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    // The accepted sockets are kept open so the peer stays silent instead of disconnecting, and
    // they are freed at the end.
    QList<QTcpSocket *> held;  // accepted and never answered
    QList<qint64> connectedAt;
    QElapsedTimer clock;
    QObject::connect(&silent, &QTcpServer::newConnection, [&] {
        while (QTcpSocket *s = silent.nextPendingConnection()) {
            held << s;
            connectedAt << clock.elapsed();
        }
    });
    clock.start();
    Attempt attempt(QStringLiteral("http://127.0.0.1:%1/video.mjpg").arg(silent.serverPort()));
    ASSERT_TRUE(waitFor([&] { return connectedAt.size() >= 2; }, 15000)) << "no second attempt";
    // The bound is 13 s: the 10 s open deadline, the 1 s back-off, and 2 s of slack.
    EXPECT_LT(connectedAt[1] - connectedAt[0], 13000) << "the open deadline (10 s) and the first back-off (1 s)";
    EXPECT_EQ(attempt.control->sourceProblem(), SourceProblem::NoAnswer);
    EXPECT_TRUE(attempt.control->isSignalLost());
    qDeleteAll(held);
}

TEST(SourceSafety, AHostWhoseNameCannotBeFoundIsNotReachable) {
    QElapsedTimer clock;
    clock.start();
    // The .invalid top-level domain is reserved and never resolves.
    Attempt attempt(QStringLiteral("http://camera.invalid/video.mjpg"));
    ASSERT_TRUE(attempt.refused(9000));
    EXPECT_EQ(attempt.control->sourceProblem(), SourceProblem::HostUnreachable);
    // Failing within 9 s shows the lookup ends rather than hangs.
    EXPECT_LT(clock.elapsed(), 9000);
}

TEST(HostLookup, AHangingResolverEndsAtTheDeadlineAndIsNotAskedTwice) {
    std::atomic<int> calls{0};
    std::atomic<bool> release{false};
    HostLookup lookup([&](const std::string &host) {
        ++calls;
        while (!release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return host == "camera.example";
    });
    using namespace std::chrono;
    QElapsedTimer clock;
    clock.start();
    // The 200 ms deadline ends the wait while the resolver still blocks. Elapsed time must fall
    // between 190 and 1000 ms.
    EXPECT_EQ(lookup.lookUp("camera.example", steady_clock::now() + milliseconds(200), {}), HostLookup::Result::TimedOut);
    EXPECT_GE(clock.elapsed(), 190);
    EXPECT_LT(clock.elapsed(), 1000);
    // Asking again for the same host waits on the lookup already pending, so calls stays at 1.
    EXPECT_EQ(lookup.lookUp("camera.example", steady_clock::now() + milliseconds(100), {}), HostLookup::Result::TimedOut);
    EXPECT_EQ(calls.load(), 1) << "the hanging lookup is waited for, not started again";

    // A stop request after 100 ms, against a 10 s deadline, must end lookUp with Stopped in under
    // a second.
    std::stop_source stop;
    std::thread stopper([&] {
        std::this_thread::sleep_for(milliseconds(100));
        stop.request_stop();
    });
    clock.restart();
    EXPECT_EQ(lookup.lookUp("camera.example", steady_clock::now() + seconds(10), stop.get_token()),
              HostLookup::Result::Stopped);
    EXPECT_LT(clock.elapsed(), 1000);
    stopper.join();

    // Releasing the resolver lets the pending lookup finish. After that, "camera.example" is found
    // and "other.example" is not.
    release.store(true);
    EXPECT_EQ(lookup.lookUp("camera.example", steady_clock::now() + seconds(5), {}), HostLookup::Result::Found);
    EXPECT_EQ(lookup.lookUp("other.example", steady_clock::now() + seconds(5), {}), HostLookup::Result::NotFound);
    const int asked = calls.load();
    // Numeric IPv4 and IPv6 addresses return Found even with a deadline already reached, and the
    // resolver is never called.
    EXPECT_EQ(lookup.lookUp("10.1.2.3", steady_clock::now(), {}), HostLookup::Result::Found);
    EXPECT_EQ(lookup.lookUp("::1", steady_clock::now(), {}), HostLookup::Result::Found);
    EXPECT_EQ(calls.load(), asked) << "numeric addresses are not looked up";
}

}  // namespace vc
