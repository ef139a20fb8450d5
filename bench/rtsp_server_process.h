#pragma once
// The GStreamer RTSP server of the network benches (bench/rtsp_bench_server.py) as a child
// process: a free port for it, its start until it prints "ready", its end.
#include <QByteArray>
#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>
#include <QTcpServer>

// What the server's cameras send, from a bench's options: Motion JPEG by default; --h264:
// H.264 with a key frame every second, its rhythm started when the first client asks for the
// mount (every client waits about a second); --key-at-play: H.264 that also sends a key frame
// as each session starts playing, as many cameras do; --key-clock: H.264 cameras running
// before anyone asks, whose key frames keep each camera's own clock (one a second, the cameras
// at different points of it), as independent cameras do: a client waits from nothing to a
// second for its camera's next key frame.
struct ServedCameras {
    QString serverCodec = QStringLiteral("jpeg");
    const char *label = "Motion JPEG";
    bool h264 = false;

    // Takes `option` if it names a kind of camera.
    bool take(const QString &option) {
        if (option == QLatin1String("--h264")) set("h264", "H.264, key frames from the first request");
        else if (option == QLatin1String("--key-at-play")) set("h264-play", "H.264, a key frame at play");
        else if (option == QLatin1String("--key-clock")) set("h264-clock", "H.264, key frames on each camera's clock");
        else return false;
        return true;
    }

private:
    void set(const char *codec, const char *text) {
        serverCodec = QLatin1String(codec);
        label = text;
        h264 = true;
    }
};

inline int freePort() {
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

// Starts the server with `count` mounts of `codec` (and `extra` arguments); returns once it
// printed "ready" (or false after 20 s), with what it printed after that line in `rest`.
inline bool startServer(QProcess &server, int port, int count, const QString &codec, const QStringList &extra = {},
                        QByteArray *rest = nullptr) {
    server.start(QStringLiteral("/usr/bin/python3"),
                 QStringList{QStringLiteral(VIGILCORE_SOURCE_DIR "/bench/rtsp_bench_server.py"), QString::number(port),
                             QString::number(count), codec} +
                     extra);
    QElapsedTimer t;
    t.start();
    QByteArray out;
    while (t.elapsed() < 20000) {
        server.waitForReadyRead(20);
        out += server.readAllStandardOutput();
        if (const qsizetype at = out.indexOf("ready\n"); at >= 0) {
            if (rest) *rest = out.mid(at + 6);
            return true;
        }
        if (server.state() == QProcess::NotRunning) return false;
    }
    return false;
}

inline void stopServer(QProcess &server) {
    server.closeWriteChannel();
    server.kill();
    server.waitForFinished(5000);
}
