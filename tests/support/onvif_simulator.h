#pragma once
// An ONVIF camera for tests: tests/support/onvif_simulator.py (discovery, device and media
// services, two RTSP profiles) as a child process on free loopback ports.
#include <QProcess>
#include <QStringList>

#include "support/free_port.h"
#include "support/wait.h"

namespace vc::testing {

struct OnvifSimulatorOptions {
    QString user = QStringLiteral("admin");
    QString password = QStringLiteral("secret");
    QString codec = QStringLiteral("h264");
    QString maker = QStringLiteral("Vigilcore Test Cameras");
    QString model = QStringLiteral("SIM-1080");
    // normal, no-media, no-profiles, garbage or silent (see the script).
    QString behave = QStringLiteral("normal");
    int clockOffsetSeconds = 0;
    // How long each profile's clip plays before its stream ends (a longer one takes longer
    // to encode the first time).
    int seconds = 20;
};

class OnvifSimulator {
public:
    using Options = OnvifSimulatorOptions;

    explicit OnvifSimulator(Options options = {}) : options_(std::move(options)) {}
    ~OnvifSimulator() { stop(); }

    // Starts the simulator and waits until it listens (the first start encodes its clips);
    // false, with why(), when it cannot run.
    bool start() {
        httpPort_ = freeTcpPort();
        rtspPort_ = freeTcpPort();
        discoveryPort_ = freeTcpPort();
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.start(QStringLiteral("/usr/bin/python3"),
                       {QStringLiteral(VIGILCORE_SOURCE_DIR "/tests/support/onvif_simulator.py"),
                        QStringLiteral("--http-port"), QString::number(httpPort_),
                        QStringLiteral("--rtsp-port"), QString::number(rtspPort_),
                        QStringLiteral("--discovery-port"), QString::number(discoveryPort_),
                        QStringLiteral("--user"), options_.user, QStringLiteral("--password"), options_.password,
                        QStringLiteral("--codec"), options_.codec, QStringLiteral("--maker"), options_.maker,
                        QStringLiteral("--model"), options_.model, QStringLiteral("--behave"), options_.behave,
                        QStringLiteral("--clock-offset"), QString::number(options_.clockOffsetSeconds),
                        QStringLiteral("--seconds"), QString::number(options_.seconds)});
        const bool ready = waitUntil(
            [this] {
                output_ += process_.readAll();
                return output_.contains("ready\n") || process_.state() == QProcess::NotRunning;
            },
            120000);
        return ready && output_.contains("ready\n");
    }
    void stop() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.closeWriteChannel();  // the simulator ends with its stdin
        if (!process_.waitForFinished(3000)) {
            process_.kill();
            process_.waitForFinished();
        }
    }
    QString why() const { return QString::fromUtf8(output_); }
    quint16 discoveryPort() const { return discoveryPort_; }
    quint16 rtspPort() const { return rtspPort_; }
    QString deviceServiceUrl() const {
        return QStringLiteral("http://127.0.0.1:%1/onvif/device_service").arg(httpPort_);
    }

private:
    Options options_;
    quint16 httpPort_ = 0, rtspPort_ = 0, discoveryPort_ = 0;
    QProcess process_;
    QByteArray output_;
};

}  // namespace vc::testing
