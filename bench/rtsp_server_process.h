#pragma once
// The GStreamer RTSP server of the network benches (bench/rtsp_bench_server.py) as a child
// process: a free port for it, its start until it prints "ready", its end.
#include <QByteArray>
#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>
#include <QTcpServer>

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
