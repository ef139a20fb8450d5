// The web console's live grid under load: a headless station with N Motion JPEG cameras
// (640 x 480, 25 fps files, as USB cameras deliver them) and the console on, measured first
// with nobody watching and then with V browsers each watching every camera's MJPEG stream
// over HTTPS (bench/web_viewer_client.py in processes of their own, reading every picture
// as fast as it comes). Prints the station's CPU (utime + stime of this process, which runs
// only the station) in both phases and what the viewers added, the pictures the viewers
// read, and how long after the camera delivered a picture a viewer had it: the camera's
// pictures are noted as the station's capture publishes them (a FrameSink beside the
// console's, in both phases), each sampled picture a viewer read is found among them by its
// bytes, and both times are CLOCK_MONOTONIC.
//
//   web_viewers_bench [--cameras 16] [--viewers 4] [--seconds 20] [--warmup 5]
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <map>
#include <mutex>
#include <sys/resource.h>
#include <vector>

#include "camera/camera_slot.h"
#include "camera/camera_slots.h"
#include "camera/capture/capture_control.h"
#include "camera/capture/device_catalogue.h"
#include "camera/capture/frame_feed.h"
#include "settings/system_settings.h"
#include "station/station.h"
#include "web/account_store.h"
#include "web/server_console.h"

namespace {

double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// When each camera picture (by its size and last 64 bytes) was delivered, newest kept.
class DeliveryTimes : public vc::FrameSink {
public:
    bool wantsFrames() const override { return true; }
    void onFrame(const vc::PublishedFrame &frame) override {
        if (!frame.cameraJpeg || frame.cameraJpeg->size < 64) return;
        const QByteArray key = keyOf(reinterpret_cast<const char *>(frame.cameraJpeg->data), frame.cameraJpeg->size);
        std::lock_guard lock(mutex_);
        times_[key].push_back(frame.timeUs);
    }
    static QByteArray keyOf(const char *jpeg, int size) {
        return QByteArray::number(size) + ' ' + QByteArray(jpeg + size - 64, 64).toHex();
    }
    // The latest delivery of `key` at or before `receivedUs`, or -1.
    int64_t deliveredBefore(const QByteArray &key, int64_t receivedUs) {
        std::lock_guard lock(mutex_);
        const auto it = times_.find(key);
        if (it == times_.end()) return -1;
        int64_t best = -1;
        for (int64_t t : it->second)
            if (t <= receivedUs) best = std::max(best, t);
        return best;
    }

private:
    std::mutex mutex_;
    std::map<QByteArray, std::vector<int64_t>> times_;
};

bool makeClip(const QString &path) {
    return QProcess::execute(QStringLiteral("ffmpeg"),
                             {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
                              QStringLiteral("lavfi"), QStringLiteral("-i"),
                              QStringLiteral("testsrc2=size=640x480:rate=25,noise=alls=3:allf=t"), QStringLiteral("-t"),
                              QStringLiteral("20"), QStringLiteral("-c:v"), QStringLiteral("mjpeg"), QStringLiteral("-pix_fmt"),
                              QStringLiteral("yuvj422p"), QStringLiteral("-q:v"), QStringLiteral("5"), path}) == 0;
}

bool writeFile(const QString &path, const QString &text) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(text.toUtf8()) == text.toUtf8().size();
}

quint16 freePort() {
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

}  // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    int cameras = 16, viewers = 4, seconds = 20, warmup = 5;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--cameras")) cameras = std::clamp(args[i + 1].toInt(), 1, 16);
        if (args[i] == QLatin1String("--viewers")) viewers = std::max(1, args[i + 1].toInt());
        if (args[i] == QLatin1String("--seconds")) seconds = std::max(1, args[i + 1].toInt());
        if (args[i] == QLatin1String("--warmup")) warmup = std::max(0, args[i + 1].toInt());
    }
    QTemporaryDir dir;
    const QString clip = dir.filePath(QStringLiteral("camera.avi"));
    if (!makeClip(clip)) return 1;
    QDir().mkpath(dir.filePath(QStringLiteral("Profile")));
    qputenv("VIGILCORE_VOLUMES", dir.path().toUtf8());
    QString sources;
    for (int n = 0; n < cameras; ++n) {
        sources += QStringLiteral("Camera %1=%2\r\n").arg(n).arg(clip);
        writeFile(dir.filePath(QStringLiteral("Profile/cam%1.prf").arg(n)),
                  QStringLiteral("TITLE=C%1\r\nV_DEV=%1\r\nV_PRT=0\r\nA_DEV=0\r\nA_PRT=0\r\nACTIVE=True\r\nM_SEN=12\r\n"
                                 "VCODEC=Motion JPEG\r\nACODEC=PCM\r\n")
                      .arg(n));
    }
    writeFile(dir.filePath(QStringLiteral("Profile/sources.lst")), sources);
    const quint16 port = freePort();
    if (qEnvironmentVariableIsSet("BENCH_SHOW_PORT")) std::fprintf(stderr, "port %d\n", port);
    vc::SystemSettings settings;
    settings.list().setText(QStringLiteral("CB_web_on=True\r\nE_web_port=%1\r\nE_remote_bind=127.0.0.1\r\n").arg(port));
    settings.saveFile(dir.filePath(QStringLiteral("Profile/system.dat")));
    const QString password = QStringLiteral("bench-password-1");
    // The console answers nobody until an admin exists; the viewers log in as a viewer.
    vc::AccountStore accounts(dir.filePath(QStringLiteral("Profile/")));
    accounts.add(QStringLiteral("admin"), vc::WebRole::Admin, password);
    accounts.add(QStringLiteral("viewer"), vc::WebRole::Viewer, password);

    vc::Station station(vc::ProgramFolders::at(dir.path()));
    station.startUp();
    if (!QTest::qWaitFor([&] { return station.cameras().devices().isLoaded(); }, 10000)) return 1;
    station.startCamerasNow();
    if (!QTest::qWaitFor([&] { return station.webConsole() && station.webConsole()->isListening(); }, 10000)) {
        std::fprintf(stderr, "the console did not start\n");
        return 1;
    }
    auto times = std::make_shared<DeliveryTimes>();
    for (int n = 0; n < cameras; ++n) station.cameras().slot(n).capture().frames()->subscribe(times);
    QTest::qWait(warmup * 1000);

    // Nobody watching.
    double cpu0 = cpuSeconds();
    QElapsedTimer clock;
    clock.start();
    QTest::qWait(seconds * 1000);
    const double idle = (cpuSeconds() - cpu0) / (double(clock.nsecsElapsed()) / 1e9);

    // The viewers: warm-up, then the measure while they read.
    const QString client = QStringLiteral(VIGILCORE_SOURCE_DIR "/bench/web_viewer_client.py");
    std::vector<std::unique_ptr<QProcess>> browsers;
    for (int v = 0; v < viewers; ++v) {
        auto p = std::make_unique<QProcess>();
        p->start(QStringLiteral("python3"), {client, QStringLiteral("--port"), QString::number(port), QStringLiteral("--user"),
                                              QStringLiteral("viewer"), QStringLiteral("--password"), password,
                                              QStringLiteral("--cameras"), QString::number(cameras), QStringLiteral("--seconds"),
                                              QString::number(seconds + 4), QStringLiteral("--source"),
                                              QStringLiteral("127.0.0.%1").arg(v + 2)});
        browsers.push_back(std::move(p));
    }
    // The logins (Argon2id) and TLS handshakes are not what is measured: from when every
    // viewer has its streams open.
    std::vector<QByteArray> output(browsers.size());
    const bool ready = QTest::qWaitFor([&] {
        bool all = true;
        for (size_t v = 0; v < browsers.size(); ++v) {
            output[v] += browsers[v]->readAllStandardOutput();
            all = all && output[v].startsWith("ready\n");
        }
        return all;
    }, 60000);
    if (!ready) std::fprintf(stderr, "the viewers did not all start within a minute\n");
    QTest::qWait(2000);
    cpu0 = cpuSeconds();
    clock.restart();
    QTest::qWait(seconds * 1000);
    const double watched = (cpuSeconds() - cpu0) / (double(clock.nsecsElapsed()) / 1e9);

    double pictureRate = 0;  // per stream and second, summed over the viewers
    std::vector<double> latencyMs;
    for (size_t v = 0; v < browsers.size(); ++v) {
        QProcess *p = browsers[v].get();
        // Whether it ended in time is read from its state below.
        (void)QTest::qWaitFor([&] { return p->state() == QProcess::NotRunning; }, 20000);
        const QList<QByteArray> lines = (output[v] + p->readAllStandardOutput()).split('\n');
        const QByteArray errors = p->readAllStandardError();
        if (p->state() != QProcess::NotRunning || p->exitCode() != 0)
            std::fprintf(stderr, "a viewer did not end well: %s\n", errors.constData());
        for (const QByteArray &line : lines) {
            const QList<QByteArray> f = line.split(' ');
            if (f.size() == 3 && f[0] == "pictures" && f[2].toDouble() > 0) {
                pictureRate += f[1].toDouble() / f[2].toDouble() / double(cameras);
                continue;
            }
            if (f.size() != 3) continue;
            const int64_t received = f[2].toLongLong();
            const int64_t delivered = times->deliveredBefore(f[0] + ' ' + f[1], received);
            if (delivered >= 0) latencyMs.push_back(double(received - delivered) / 1000.0);
        }
    }
    for (int n = 0; n < cameras; ++n) station.cameras().slot(n).capture().frames()->unsubscribe(times.get());
    std::sort(latencyMs.begin(), latencyMs.end());
    const auto at = [&](double q) { return latencyMs.empty() ? -1.0 : latencyMs[size_t(q * double(latencyMs.size() - 1))]; };
    std::printf("%d Motion JPEG cameras 640x480 at 25 fps, web console on; %d viewers x %d MJPEG streams over HTTPS\n",
                cameras, viewers, cameras);
    std::printf("station CPU, nobody watching:  %.3f cores\n", idle);
    std::printf("station CPU, %d viewers:        %.3f cores\n", viewers, watched);
    std::printf("added by the viewers:          %.3f cores\n", watched - idle);
    std::printf("pictures read: %.1f a second per stream (of 25 sent by the camera)\n", pictureRate / double(viewers));
    std::printf("camera to viewer: median %.0f ms, p95 %.0f ms, max %.0f ms (%zu sampled pictures)\n", at(0.5), at(0.95),
                at(1.0), latencyMs.size());
    return 0;
}
