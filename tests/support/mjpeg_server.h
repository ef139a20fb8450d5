#pragma once
// A network camera for tests: FFmpeg serving an MJPEG stream over HTTP to one client, which
// a test can kill and start again.
#include <QProcess>

#include "support/free_port.h"

namespace vc::testing {

class MjpegServer {
public:
    explicit MjpegServer(quint16 port = freeTcpPort()) : port_(port) {}
    ~MjpegServer() { stop(); }
    void start() {
        process_.start(QStringLiteral("ffmpeg"),
                       {QStringLiteral("-v"), QStringLiteral("quiet"), QStringLiteral("-re"), QStringLiteral("-f"),
                        QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("testsrc=size=320x240:rate=25"),
                        QStringLiteral("-c:v"), QStringLiteral("mjpeg"), QStringLiteral("-f"), QStringLiteral("mpjpeg"),
                        QStringLiteral("-listen"), QStringLiteral("1"), url()});
        process_.waitForStarted();
    }
    void stop() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.kill();
        process_.waitForFinished();
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/").arg(port_); }

private:
    quint16 port_;
    QProcess process_;
};

}  // namespace vc::testing
