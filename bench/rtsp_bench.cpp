// Network cameras coming up and coming back: N RTSP cameras from a local GStreamer RTSP
// server (bench/rtsp_bench_server.py) and one camera on a port nobody listens on, all
// connected and recording (Motion JPEG or H.264 as the cameras send it, copied). Prints
// the time from the connect to each camera live (first picture decoded) and recording
// (first picture in its file), then stops the server for --down seconds, starts it again
// and prints the time from its return (its "ready" line) until each camera is live again.
// Both times are split by the server's own timestamps: until the client's connection
// arrives (for the return: the station's back-off), until the server built the mount's
// media pipeline (the server's start-up), and from there to the picture (RTSP set-up, the
// probe and the first picture: the station's share).
// Wall-clock figures: on a loaded machine they include waiting for a CPU.
//
// --h264, --key-at-play, --key-clock: H.264 cameras of three kinds (bench/rtsp_server_process.h).
//
//   rtsp_bench [--cameras 16] [--h264 | --key-at-play | --key-clock] [--down 10]
#include <QGuiApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "camera/capture/capture_control.h"
#include "camera/capture/codec_list.h"
#include "camera/capture/device_catalogue.h"
#include "rtsp_server_process.h"
#include "wait_figures.h"

namespace {

void runFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void print(const char *what, const Figures &f) {
    std::printf("%-44s median %6.0f ms  max %6.0f ms%s\n", what, f.median, f.max,
                f.missing ? qPrintable(QStringLiteral("  (%1 never)").arg(f.missing)) : "");
}

// The server's timestamps (CLOCK_MONOTONIC, as QElapsedTimer's reference) after `since`:
// the connections' times and each mount's media start, in ms from `since`.
struct ServerTimes {
    std::vector<qint64> connected;
    std::vector<qint64> prepared;  // by camera; -1 when not seen
};

ServerTimes serverTimes(const QByteArray &out, const QElapsedTimer &since, int cameras) {
    ServerTimes t;
    t.prepared.assign(size_t(cameras), -1);
    const double origin = double(since.msecsSinceReference());
    for (const QByteArray &line : out.split('\n')) {
        const QList<QByteArray> w = line.trimmed().split(' ');
        if (w.size() == 2 && w[0] == "connected") t.connected.push_back(qint64(w[1].toDouble() * 1000 - origin));
        if (w.size() == 3 && w[0] == "prepared" && w[1].startsWith("/cam")) {
            const int n = w[1].mid(4).toInt();
            if (n >= 0 && n < cameras) t.prepared[size_t(n)] = qint64(w[2].toDouble() * 1000 - origin);
        }
    }
    return t;
}

// The split of `live` (ms from `since`) by the server's timestamps.
void printSplit(const QByteArray &out, const QElapsedTimer &since, const std::vector<qint64> &live,
                const char *wait) {
    const ServerTimes t = serverTimes(out, since, int(live.size()));
    std::vector<qint64> built(live.size(), -1), after(live.size(), -1);
    for (size_t i = 0; i < live.size(); ++i)
        if (t.prepared[i] >= 0 && live[i] >= 0) after[i] = live[i] - t.prepared[i];
    print(qPrintable(QStringLiteral("  %1 -> connection at the server").arg(QLatin1String(wait))),
          summarise(t.connected));
    if (std::all_of(t.prepared.begin(), t.prepared.end(), [](qint64 v) { return v < 0; })) {
        // Cameras that run before anyone asks (--key-clock): nothing is built for the client.
        std::printf("  (the cameras' media were running before the connect: the rest is set-up, the wait for\n"
                    "   each camera's next key frame, probe and picture)\n");
        return;
    }
    print("  ... -> the server's media pipeline playing", summarise(t.prepared));
    print("  media playing -> live (set-up, probe, picture)", summarise(after));
}

}  // namespace

int main(int argc, char **argv) {
    int cameras = 16, down = 10;
    ServedCameras served;
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        auto next = [&] { return i + 1 < argc ? QString::fromLocal8Bit(argv[++i]) : QString(); };
        if (a == QLatin1String("--cameras")) cameras = next().toInt();
        else if (served.take(a)) continue;
        else if (a == QLatin1String("--down")) down = next().toInt();
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString codec = served.h264 ? QStringLiteral("H.264") : QStringLiteral("Motion JPEG");
    if (vc::videoCodecNames().indexOf(codec) < 0) {
        std::fprintf(stderr, "no %s codec here\n", qPrintable(codec));
        return 1;
    }

    const int port = freePort(), deadPort = freePort();
    QProcess server;
    server.setProcessChannelMode(QProcess::SeparateChannels);
    QByteArray serverOut;
    if (!startServer(server, port, cameras, served.serverCodec, {QStringLiteral("times")}, &serverOut)) {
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
        c->choices.videoDeviceIndex = i;
        c->choices.videoCodecIndex = vc::videoCodecNames().indexOf(codec);
        c->setConnected(true);
        c->setCapFilename(work.filePath(QStringLiteral("V%1.avi").arg(i)));
        c->startCapture();
        controls.push_back(std::move(c));
    }
    std::vector<qint64> live(size_t(cameras), -1), recording(size_t(cameras), -1);
    while (clock.elapsed() < 15000) {
        for (int i = 0; i < cameras; ++i) {
            const vc::CaptureStats s = controls[size_t(i) + 1]->captureStats();
            if (live[size_t(i)] < 0 && s.framesDecoded > 0) live[size_t(i)] = clock.elapsed();
            if (recording[size_t(i)] < 0 && s.framesWritten > 0) recording[size_t(i)] = clock.elapsed();
        }
        if (std::none_of(recording.begin(), recording.end(), [](qint64 v) { return v < 0; })) break;
        runFor(10);
    }
    std::printf("%d RTSP cameras (%s, 320x240, 25 fps) and one on a dead port\n", cameras, served.label);
    print("connect -> live", summarise(live));
    print("connect -> recording", summarise(recording));
    serverOut += server.readAllStandardOutput();
    printSplit(serverOut, clock, live, "connect");
    runFor(2000);

    stopServer(server);
    runFor(down * 1000);
    std::vector<qint64> before(static_cast<size_t>(cameras), 0);
    for (int i = 0; i < cameras; ++i) before[size_t(i)] = controls[size_t(i) + 1]->captureStats().framesDecoded;
    QProcess again;
    QByteArray againOut;
    if (!startServer(again, port, cameras, served.serverCodec, {QStringLiteral("times")}, &againOut)) {
        std::fprintf(stderr, "the RTSP server does not start again\n");
        return 1;
    }
    clock.restart();
    std::vector<qint64> back(size_t(cameras), -1);
    while (clock.elapsed() < 15000) {
        for (int i = 0; i < cameras; ++i)
            if (back[size_t(i)] < 0 && controls[size_t(i) + 1]->captureStats().framesDecoded > before[size_t(i)])
                back[size_t(i)] = clock.elapsed();
        if (std::none_of(back.begin(), back.end(), [](qint64 v) { return v < 0; })) break;
        runFor(10);
    }
    print(qPrintable(QStringLiteral("server back after %1 s down -> live").arg(down)), summarise(back));
    printSplit(againOut + again.readAllStandardOutput(), clock, back, "server ready");
    controls.clear();
    stopServer(again);
    return 0;
}
