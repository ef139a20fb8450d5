// Network cameras coming up and coming back: N RTSP cameras from a local GStreamer RTSP
// server (bench/rtsp_bench_server.py) and one camera on a port nobody listens on, all
// connected and recording (Motion JPEG or H.264 as the cameras send it, copied). Prints
// the time from the connect to each camera live (first picture decoded) and recording
// (first picture in its file), then stops the server for --down seconds, starts it again
// and prints the time from its return (its "ready" line) until each camera is live again.
// Wall-clock figures: on a loaded machine they include waiting for a CPU.
//
//   rtsp_bench [--cameras 16] [--h264] [--down 10]
#include <QGuiApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "camera/capture/capture_control.h"
#include "camera/capture/codec_list.h"
#include "camera/capture/device_catalogue.h"

namespace {

int freePort() {
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

void runFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Starts the server; returns once it printed "ready" (or after 20 s).
bool startServer(QProcess &server, int port, int count, bool h264) {
    server.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral(VIGILCORE_SOURCE_DIR "/bench/rtsp_bench_server.py"), QString::number(port),
                  QString::number(count), h264 ? QStringLiteral("h264") : QStringLiteral("jpeg")});
    QElapsedTimer t;
    t.start();
    QByteArray out;
    while (t.elapsed() < 20000) {
        server.waitForReadyRead(50);
        out += server.readAllStandardOutput();
        if (out.contains("ready")) return true;
        if (server.state() == QProcess::NotRunning) return false;
    }
    return false;
}

struct Figures {
    double median = -1, max = -1;
    int missing = 0;
};

Figures summarise(std::vector<qint64> ms) {
    Figures f;
    std::vector<qint64> seen;
    for (qint64 v : ms) (v < 0 ? ++f.missing : (seen.push_back(v), 0));
    if (seen.empty()) return f;
    std::sort(seen.begin(), seen.end());
    f.median = double(seen[seen.size() / 2]);
    f.max = double(seen.back());
    return f;
}

void print(const char *what, const Figures &f) {
    std::printf("%-44s median %6.0f ms  max %6.0f ms%s\n", what, f.median, f.max,
                f.missing ? qPrintable(QStringLiteral("  (%1 never)").arg(f.missing)) : "");
}

}  // namespace

int main(int argc, char **argv) {
    int cameras = 16, down = 10;
    bool h264 = false;
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        auto next = [&] { return i + 1 < argc ? QString::fromLocal8Bit(argv[++i]) : QString(); };
        if (a == QLatin1String("--cameras")) cameras = next().toInt();
        else if (a == QLatin1String("--h264")) h264 = true;
        else if (a == QLatin1String("--down")) down = next().toInt();
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString codec = h264 ? QStringLiteral("H.264") : QStringLiteral("Motion JPEG");
    if (vc::videoCodecNames().indexOf(codec) < 0) {
        std::fprintf(stderr, "no %s codec here\n", qPrintable(codec));
        return 1;
    }

    const int port = freePort(), deadPort = freePort();
    QProcess server;
    server.setProcessChannelMode(QProcess::SeparateChannels);
    if (!startServer(server, port, cameras, h264)) {
        std::fprintf(stderr, "the RTSP server does not start\n");
        return 1;
    }
    QTemporaryDir work;
    QFile list(work.filePath(QStringLiteral("sources.lst")));
    list.open(QIODevice::WriteOnly);
    list.write(QStringLiteral("Dead=rtsp://127.0.0.1:%1/cam\n").arg(deadPort).toUtf8());
    for (int i = 0; i < cameras; ++i)
        list.write(QStringLiteral("Cam%1=rtsp://127.0.0.1:%2/cam%1\n").arg(i).arg(port).toUtf8());
    list.close();
    vc::DeviceCatalogue devices(work.path());
    devices.refreshNow();

    // The dead camera first: it must delay none of the others.
    std::vector<std::unique_ptr<vc::CaptureControl>> controls;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i <= cameras; ++i) {
        auto c = std::make_unique<vc::CaptureControl>(QStringLiteral("V%1").arg(i), devices);
        c->choices.VideoDeviceIndex = i;
        c->choices.VideoCodecIndex = vc::videoCodecNames().indexOf(codec);
        c->setConnected(true);
        c->setCapFilename(work.filePath(QStringLiteral("V%1.avi").arg(i)));
        c->StartCapture();
        controls.push_back(std::move(c));
    }
    std::vector<qint64> live(size_t(cameras), -1), recording(size_t(cameras), -1);
    while (clock.elapsed() < 15000) {
        for (int i = 0; i < cameras; ++i) {
            const vc::CaptureStats s = controls[size_t(i) + 1]->GetStats();
            if (live[size_t(i)] < 0 && s.framesDecoded > 0) live[size_t(i)] = clock.elapsed();
            if (recording[size_t(i)] < 0 && s.framesWritten > 0) recording[size_t(i)] = clock.elapsed();
        }
        if (std::none_of(recording.begin(), recording.end(), [](qint64 v) { return v < 0; })) break;
        runFor(10);
    }
    std::printf("%d RTSP cameras (%s, 320x240, 25 fps) and one on a dead port\n", cameras, h264 ? "H.264" : "JPEG");
    print("connect -> live", summarise(live));
    print("connect -> recording", summarise(recording));
    runFor(2000);

    server.closeWriteChannel();
    server.kill();
    server.waitForFinished(5000);
    runFor(down * 1000);
    std::vector<qint64> before(static_cast<size_t>(cameras), 0);
    for (int i = 0; i < cameras; ++i) before[size_t(i)] = controls[size_t(i) + 1]->GetStats().framesDecoded;
    QProcess again;
    if (!startServer(again, port, cameras, h264)) {
        std::fprintf(stderr, "the RTSP server does not start again\n");
        return 1;
    }
    clock.restart();
    std::vector<qint64> back(size_t(cameras), -1);
    while (clock.elapsed() < 15000) {
        for (int i = 0; i < cameras; ++i)
            if (back[size_t(i)] < 0 && controls[size_t(i) + 1]->GetStats().framesDecoded > before[size_t(i)])
                back[size_t(i)] = clock.elapsed();
        if (std::none_of(back.begin(), back.end(), [](qint64 v) { return v < 0; })) break;
        runFor(10);
    }
    print(qPrintable(QStringLiteral("server back after %1 s down -> live").arg(down)), summarise(back));
    controls.clear();
    again.closeWriteChannel();
    again.kill();
    again.waitForFinished(5000);
    return 0;
}
