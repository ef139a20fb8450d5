#pragma once
// A password-protected RTSP camera for tests: tests/support/rtsp_test_server.py (GStreamer's
// RTSP server) as a child process on a free loopback port.
#include <QProcess>
#include <QSize>
#include <QTcpServer>

#include "support/free_port.h"
#include "support/wait.h"

namespace vc::testing {

class RtspTestServer {
public:
    enum class Auth { Basic, Digest };

    enum class Codec { Jpeg, H264, H265 };

    RtspTestServer(const QString &user, const QString &password, Auth auth = Auth::Basic, int framesPerSecond = 25,
                   Codec codec = Codec::Jpeg)
        : user_(user), password_(password), auth_(auth), fps_(framesPerSecond), codec_(codec) {}
    ~RtspTestServer() { stop(); }

    // The main stream's size (320 x 240 unless set) and a sub-stream at /sub (H.264 at its
    // own rate) whose picture scrolls while `motionFile` exists; the main stream's is still.
    // Set before start().
    void setMainSize(const QSize &size) { mainSize_ = size; }
    void addSubStream(const QSize &size, int framesPerSecond, const QString &motionFile) {
        subSize_ = size;
        subFps_ = framesPerSecond;
        motionFile_ = motionFile;
    }

    // Starts the server and waits until it listens; false (with why()) when it cannot run.
    // A server started again listens on the port it had: a camera that comes back.
    bool start() {
        if (port_ == 0) port_ = freeTcpPort();
        output_.clear();
        process_.setProcessChannelMode(QProcess::MergedChannels);
        const char *codec = codec_ == Codec::H264 ? "h264" : codec_ == Codec::H265 ? "h265" : "jpeg";
        QStringList arguments{QStringLiteral(VIGILCORE_SOURCE_DIR "/tests/support/rtsp_test_server.py"),
                              QString::number(port_), user_, password_,
                              auth_ == Auth::Digest ? QStringLiteral("digest") : QStringLiteral("basic"),
                              QString::number(fps_), QLatin1String(codec)};
        if (mainSize_.isValid())
            arguments << QStringLiteral("size=%1x%2").arg(mainSize_.width()).arg(mainSize_.height());
        if (subSize_.isValid()) {
            arguments << QStringLiteral("sub=%1x%2@%3").arg(subSize_.width()).arg(subSize_.height()).arg(subFps_);
            if (!motionFile_.isEmpty()) arguments << QStringLiteral("motion=") + motionFile_;
        }
        process_.start(QStringLiteral("/usr/bin/python3"), arguments);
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
    QString subUrl(const QString &user, const QString &password) const {
        return QStringLiteral("rtsp://%1:%2@127.0.0.1:%3/sub").arg(user, password).arg(port_);
    }

private:
    QString user_, password_;
    Auth auth_;
    int fps_;
    Codec codec_;
    QSize mainSize_, subSize_;
    int subFps_ = 10;
    QString motionFile_;
    quint16 port_ = 0;
    QProcess process_;
    QByteArray output_;
};

}  // namespace vc::testing
