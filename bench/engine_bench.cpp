// The whole capture engine, headless or with the 4 x 4 grid shown: N cameras playing
// 640 x 480, 25 fps MJPEG files (as USB cameras deliver them), each decoded, measured for
// motion on every frame and recorded all the time. Prints CPU seconds per camera-second
// (utime + stime of the process), frames decoded and dropped, and peak memory.
//
//   engine_bench [--cameras 16] [--seconds 60] [--warmup 5] [--codec "Motion JPEG"] [--window]
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QProcess>
#include <QTemporaryDir>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <memory>
#include <sys/resource.h>
#include <vector>

#include "camera/capture/capture_control.h"
#include "camera/capture/codec_list.h"
#include "camera/capture/device_catalogue.h"
#include "ui/capture_view.h"

namespace {

double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

long peakRssKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// A camera-like clip: moving test pattern with noise, JPEG 4:2:2 as USB cameras send it.
bool makeClip(const QString &path) {
    if (QFile::exists(path)) return true;
    return QProcess::execute(QStringLiteral("ffmpeg"),
                             {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
                              QStringLiteral("lavfi"), QStringLiteral("-i"),
                              QStringLiteral("testsrc2=size=640x480:rate=25,noise=alls=3:allf=t"),
                              QStringLiteral("-t"), QStringLiteral("20"), QStringLiteral("-c:v"), QStringLiteral("mjpeg"),
                              QStringLiteral("-pix_fmt"), QStringLiteral("yuvj422p"), QStringLiteral("-q:v"),
                              QStringLiteral("5"), path}) == 0;
}

void runFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

}  // namespace

int main(int argc, char **argv) {
    int cameras = 16, seconds = 60, warmup = 5;
    QString codec = QStringLiteral("Motion JPEG");
    bool window = false;
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        auto next = [&] { return i + 1 < argc ? QString::fromLocal8Bit(argv[++i]) : QString(); };
        if (a == QLatin1String("--cameras")) cameras = next().toInt();
        else if (a == QLatin1String("--seconds")) seconds = next().toInt();
        else if (a == QLatin1String("--warmup")) warmup = next().toInt();
        else if (a == QLatin1String("--codec")) codec = next();
        else if (a == QLatin1String("--window")) window = true;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    QTemporaryDir work;
    const QString clip = QDir::temp().filePath(QStringLiteral("vigilcore_bench_640x480_mjpeg.avi"));
    if (!makeClip(clip)) {
        std::fprintf(stderr, "cannot make the clip with ffmpeg\n");
        return 1;
    }
    QFile list(work.filePath(QStringLiteral("sources.lst")));
    list.open(QIODevice::WriteOnly);
    for (int i = 0; i < cameras; ++i) list.write(QStringLiteral("Cam%1=%2\n").arg(i).arg(clip).toUtf8());
    list.close();

    vc::DeviceCatalogue devices(work.path());
    devices.refreshNow();
    std::vector<std::unique_ptr<vc::CaptureControl>> controls;
    for (int i = 0; i < cameras; ++i) {
        auto c = std::make_unique<vc::CaptureControl>(QStringLiteral("V%1").arg(i), devices);
        c->choices.VideoDeviceIndex = i;
        c->choices.VideoCodecIndex = vc::videoCodecNames().indexOf(codec);
        c->setConnected(true);
        c->setCapFilename(work.filePath(QStringLiteral("V%1.avi").arg(i)));
        if (!c->StartCapture()) {
            std::fprintf(stderr, "capture does not start (codec %s?)\n", qPrintable(codec));
            return 1;
        }
        controls.push_back(std::move(c));
    }
    std::unique_ptr<QWidget> grid;
    if (window) {
        grid = std::make_unique<QWidget>();
        auto *layout = new QGridLayout(grid.get());
        layout->setSpacing(2);
        for (int i = 0; i < cameras; ++i) {
            auto *view = new vc::CaptureView;
            controls[size_t(i)]->display().setPreview(true);
            view->setControl(controls[size_t(i)].get());
            layout->addWidget(view, i / 4, i % 4);
        }
        grid->resize(1280, 1000);  // tiles of about 320 x 240
        grid->show();
    }

    runFor(warmup * 1000);
    auto totals = [&] {
        vc::CaptureStats t;
        for (const auto &c : controls) {
            const vc::CaptureStats s = c->GetStats();
            t.framesDecoded += s.framesDecoded;
            t.framesDropped += s.framesDropped;
            t.framesWritten += s.framesWritten;
        }
        return t;
    };
    const vc::CaptureStats before = totals();
    const double cpu0 = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    runFor(seconds * 1000);
    const double cpu = cpuSeconds() - cpu0;
    const double elapsed = wall.elapsed() / 1000.0;
    const vc::CaptureStats after = totals();
    for (auto &c : controls) c->StopCapture();
    controls.clear();  // joins the workers; files are closed complete

    const double cameraSeconds = cameras * elapsed;
    std::printf("cameras %d, codec \"%s\", window %s, %.1f s measured after %d s warm-up\n", cameras,
                qPrintable(codec), window ? "4x4 shown" : "none", elapsed, warmup);
    std::printf("cpu seconds per camera-second: %.4f  (whole process: %.2f of a core)\n", cpu / cameraSeconds,
                cpu / elapsed);
    std::printf("frames decoded %lld (expected %.0f), written %lld, dropped %lld\n",
                static_cast<long long>(after.framesDecoded - before.framesDecoded), cameraSeconds * 25,
                static_cast<long long>(after.framesWritten - before.framesWritten),
                static_cast<long long>(after.framesDropped - before.framesDropped));
    std::printf("peak memory: %.1f MB\n", peakRssKb() / 1024.0);
    return 0;
}
