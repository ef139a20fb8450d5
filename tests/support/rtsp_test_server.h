#pragma once
// A password-protected RTSP camera for tests: tests/support/rtsp_test_server.py (GStreamer's
// RTSP server) as a child process on a free loopback port.
#include <QProcess>
#include <QTcpServer>

#include "support/free_port.h"
#include "support/wait.h"

namespace vc::testing {

class RtspTestServer {
public:
    enum class Auth { Basic, Digest };

    enum class Codec { Jpeg, H264 };

    RtspTestServer(const QString &user, const QString &password, Auth auth = Auth::Basic, int framesPerSecond = 25,
                   Codec codec = Codec::Jpeg)
        : user_(user), password_(password), auth_(auth), fps_(framesPerSecond), codec_(codec) {}
    ~RtspTestServer() { stop(); }

    // Starts the server and waits until it listens; false (with why()) when it cannot run.
    // A server started again listens on the port it had: a camera that comes back.
    bool start() {
        if (port_ == 0) port_ = freeTcpPort();
        output_.clear();
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.start(QStringLiteral("/usr/bin/python3"),
                       {QStringLiteral(VIGILCORE_SOURCE_DIR "/tests/support/rtsp_test_server.py"),
                        QString::number(port_), user_, password_,
                        auth_ == Auth::Digest ? QStringLiteral("digest") : QStringLiteral("basic"),
                        QString::number(fps_), codec_ == Codec::H264 ? QStringLiteral("h264") : QStringLiteral("jpeg")});
        const bool ready = waitUntil(
            [this] {
                output_ += process_.readAll();
                return output_.contains("ready\n") || process_.state() == QProcess::NotRunning;
            },
            20000);
        return ready && output_.contains("ready\n");
    }
    void stop() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.closeWriteChannel();  // the server ends with its stdin
        if (!process_.waitForFinished(3000)) {
            process_.kill();
            process_.waitForFinished();
        }
    }
    // What the server printed (an import error names the missing package).
    QString why() const { return QString::fromUtf8(output_); }
    QString url(const QString &user, const QString &password) const {
        return QStringLiteral("rtsp://%1:%2@127.0.0.1:%3/cam").arg(user, password).arg(port_);
    }

private:
    QString user_, password_;
    Auth auth_;
    int fps_;
    Codec codec_;
    quint16 port_ = 0;
    QProcess process_;
    QByteArray output_;
};

}  // namespace vc::testing
