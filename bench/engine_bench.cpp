// The whole capture engine, headless or with the 4 x 4 grid shown: N cameras playing
// 640 x 480, 25 fps MJPEG files (as USB cameras deliver them) or H.264 files (as network
// cameras send them), each decoded as far as needed, measured for motion on every frame and
// recorded all the time. Prints CPU seconds per camera-second (utime + stime of the
// process), frames decoded and dropped, peak memory and the recordings' bitrate.
//
//   engine_bench [--cameras 16] [--seconds 60] [--warmup 5] [--codec "Motion JPEG"] [--h264] [--window]
//   engine_bench --clips DIR [--h265] [--no-sub] [--cameras 16] [--seconds 60] [--warmup 5] [--window]
//   engine_bench --table [--cameras 16] [--seconds 60] [--warmup 5]
//   engine_bench --psnr
//
// --table runs every configuration in a process of its own (so each has its own peak
// memory) and the decode + encode floor, `ffmpeg -threads 1 -i clip -c:v mpeg4 -qscale:v 6
// -f null -`, in the same run, and prints one table with the ratio to the floor, then the
// --psnr line.
//
// --clips: today's network cameras instead of files (bench/clip_cameras.h): a 1080p25 H.264
// (--h265: H.265) main stream recorded into MP4 by copy, and a 360p10 sub-stream (--no-sub:
// none) for motion and the tiles.
//
// --psnr records a 4 s clip that does not loop (3 s of it) through one camera's XviD
// recording at the default quality and compares the file with the clip's own pictures
// (ffmpeg's psnr filter): picture n of the file against picture n of the clip, both counted
// from their first picture, so it is only printed when no picture was dropped and the file
// holds exactly the pictures the camera wrote. Beside it, ffmpeg's own mpeg4 at the same
// qscale (6), key-frame interval and no B frames on the same pictures.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QProcess>
#include <QTemporaryDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QTcpServer>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <memory>
#include <sys/resource.h>
#include <vector>

#include "clip_cameras.h"
#include "camera/capture/capture_control.h"
#include "camera/capture/codec_list.h"
#include "camera/capture/device_catalogue.h"
#include "platform/malloc_settings.h"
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

// The same pictures as H.264 in start codes, a key frame every 2 s, no B frames.
bool makeH264Clip(const QString &mjpeg, const QString &path) {
    if (QFile::exists(path)) return true;
    return QProcess::execute(QStringLiteral("ffmpeg"),
                             {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-i"), mjpeg,
                              QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
                              QStringLiteral("veryfast"), QStringLiteral("-g"), QStringLiteral("50"), QStringLiteral("-bf"),
                              QStringLiteral("0"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), path}) == 0;
}

// The first `seconds` of the camera-like clip, a picture sequence that plays once.
bool makeShortClip(const QString &path, int seconds) {
    if (QFile::exists(path)) return true;
    return QProcess::execute(QStringLiteral("ffmpeg"),
                             {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
                              QStringLiteral("lavfi"), QStringLiteral("-i"),
                              QStringLiteral("testsrc2=size=640x480:rate=25,noise=alls=3:allf=t"),
                              QStringLiteral("-t"), QString::number(seconds), QStringLiteral("-c:v"),
                              QStringLiteral("mjpeg"), QStringLiteral("-pix_fmt"), QStringLiteral("yuvj422p"),
                              QStringLiteral("-q:v"), QStringLiteral("5"), path}) == 0;
}

struct Psnr {
    double luma = -1, all = -1;  // dB; -1 when ffmpeg fails
};

// Average PSNR (luma, and all planes) of the first `frames` pictures of `recording` against the
// same pictures of `source` converted to limited-range 4:2:0 as the recording holds them.
// Both are numbered by picture (setpts=N), so gaps in the recording's timing (empty AVI
// chunks) do not shift the comparison.
Psnr psnrAgainst(const QString &recording, const QString &source, int frames) {
    QProcess p;
    p.start(QStringLiteral("ffmpeg"),
            {QStringLiteral("-hide_banner"), QStringLiteral("-i"), recording, QStringLiteral("-i"), source, QStringLiteral("-lavfi"),
             QStringLiteral("[0:v]setpts=N/(25*TB),format=yuv420p[a];"
                            "[1:v]setpts=N/(25*TB),scale=out_range=tv,format=yuv420p[b];[a][b]psnr"),
             QStringLiteral("-frames:v"), QString::number(frames), QStringLiteral("-fps_mode"),
             QStringLiteral("passthrough"), QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")});
    p.waitForFinished(-1);
    const QString log = QString::fromLocal8Bit(p.readAllStandardError());
    const int line = log.lastIndexOf(QLatin1String("PSNR y:"));
    if (p.exitCode() != 0 || line < 0) return {};
    const QString summary = log.mid(line);
    auto value = [&](QLatin1String key) {
        const int at = summary.indexOf(key);
        return at < 0 ? -1.0 : summary.mid(at + key.size()).section(QLatin1Char(' '), 0, 0).toDouble();
    };
    return {value(QLatin1String("y:")), value(QLatin1String("average:"))};
}

// Pictures in a video file as ffprobe counts them by decoding.
int countFrames(const QString &file) {
    QProcess p;
    p.start(QStringLiteral("ffprobe"),
            {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-count_frames"), QStringLiteral("-select_streams"),
             QStringLiteral("v:0"), QStringLiteral("-show_entries"), QStringLiteral("stream=nb_read_frames"),
             QStringLiteral("-of"), QStringLiteral("csv=p=0"), file});
    p.waitForFinished(-1);
    return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed().toInt();
}

double childCpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// CPU seconds a frame of the floor: FFmpeg decoding the clip and encoding it with mpeg4 at
// qscale 6 on one thread.
double floorSecondsPerFrame(const QString &clip) {
    const double before = childCpuSeconds();
    QProcess p;
    p.start(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-threads"),
                                       QStringLiteral("1"), QStringLiteral("-i"), clip, QStringLiteral("-threads"),
                                       QStringLiteral("1"), QStringLiteral("-c:v"), QStringLiteral("mpeg4"),
                                       QStringLiteral("-qscale:v"), QStringLiteral("6"), QStringLiteral("-f"),
                                       QStringLiteral("null"), QStringLiteral("-")});
    p.waitForFinished(-1);
    return (childCpuSeconds() - before) / 500.0;  // the clip is 20 s at 25 fps
}

// Runs this program with `args` and returns its figures line ("figures cpu core dropped
// expected mb kbit").
QStringList runChild(const QString &self, const QStringList &args) {
    QProcess p;
    p.start(self, args);
    p.waitForFinished(-1);
    for (const QString &line : QString::fromLocal8Bit(p.readAllStandardOutput()).split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("figures "))) return line.split(QLatin1Char(' '));
    return {};
}

int printTable(const QString &self, int cameras, int seconds, int warmup, const QString &mjpegClip) {
    struct Row {
        const char *name;
        QStringList args;
    };
    const QStringList common{QStringLiteral("--cameras"), QString::number(cameras), QStringLiteral("--seconds"),
                             QString::number(seconds), QStringLiteral("--warmup"), QString::number(warmup)};
    const QString xvid = QStringLiteral("XviD MPEG-4 Codec");
    const Row rows[] = {
        {"Motion JPEG copy, headless", common},
        {"XviD, headless", common + QStringList{QStringLiteral("--codec"), xvid}},
        {"H.264 camera copied, headless", common + QStringList{QStringLiteral("--h264"), QStringLiteral("--codec"), QStringLiteral("H.264")}},
        {"Motion JPEG copy, 4x4 grid", common + QStringList{QStringLiteral("--window")}},
        {"XviD, 4x4 grid", common + QStringList{QStringLiteral("--window"), QStringLiteral("--codec"), xvid}},
        {"H.264 camera copied, 4x4 grid", common + QStringList{QStringLiteral("--window"), QStringLiteral("--h264"), QStringLiteral("--codec"), QStringLiteral("H.264")}},
    };
    const double floorFrame = floorSecondsPerFrame(mjpegClip);
    const double floorCore = floorFrame * 25 * cameras;
    std::printf("| Run (%d cameras, %d s) | CPU s per camera-second | Of a core | x floor | Dropped | Peak memory | Recording |\n",
                cameras, seconds);
    std::printf("|---|---|---|---|---|---|---|\n");
    std::printf("| floor: ffmpeg -threads 1 decode + mpeg4 -qscale:v 6 | %.4f | %.2f | 1.00 | - | - | - |\n", floorFrame * 25,
                floorCore);
    for (const Row &r : rows) {
        const QStringList f = runChild(self, r.args);
        if (f.size() < 7) {
            std::printf("| %s | failed | | | | | |\n", r.name);
            continue;
        }
        const double core = f[2].toDouble();
        std::printf("| %s | %s | %.2f | %.2f | %s of %s | %s MB | %s kbit/s a camera |\n", r.name, qPrintable(f[1]), core,
                    core / floorCore, qPrintable(f[3]), qPrintable(f[4]), qPrintable(f[5]), qPrintable(f[6]));
        std::fflush(stdout);
    }
    QProcess p;
    p.start(self, {QStringLiteral("--psnr")});
    p.waitForFinished(-1);
    for (const QString &line : QString::fromLocal8Bit(p.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        const QStringList f = line.split(QLatin1Char(' '));
        if (f.value(0) != QLatin1String("psnr")) continue;
        if (f.value(1) == QLatin1String("none"))
            std::printf("\nXviD recording PSNR: not measured (%s)\n", qPrintable(f.mid(2).join(QLatin1Char(' '))));
        else
            std::printf("\nXviD recording PSNR against its source, %s pictures (luma / all planes): station %s / %s dB, "
                        "ffmpeg mpeg4 -qscale:v 6 -g 50 -bf 0 on the same pictures %s / %s dB\n",
                        qPrintable(f.value(5)), qPrintable(f.value(1)), qPrintable(f.value(2)), qPrintable(f.value(3)),
                        qPrintable(f.value(4)));
    }
    return 0;
}

void runFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// --psnr: see the top of this file. Prints "psnr <station luma> <station all planes>
// <ffmpeg luma> <ffmpeg all planes> <pictures>" (dB) or
// "psnr none <why>".
int measurePsnr(const QString &folder) {
    const QString clip = QDir::temp().filePath(QStringLiteral("vigilcore_bench_640x480_mjpeg_4s.avi"));
    if (!makeShortClip(clip, 4)) {
        std::printf("psnr none cannot make the clip with ffmpeg\n");
        return 1;
    }
    QFile list(QDir(folder).filePath(QStringLiteral("sources.lst")));
    list.open(QIODevice::WriteOnly);
    list.write(QStringLiteral("Cam0=%1\n").arg(clip).toUtf8());
    list.close();
    vc::DeviceCatalogue devices(folder);
    devices.refreshNow();
    const QString recording = QDir(folder).filePath(QStringLiteral("psnr.avi"));
    vc::CaptureStats stats;
    {
        vc::CaptureControl camera(QStringLiteral("V0"), devices);
        camera.choices.videoDeviceIndex = 0;
        camera.choices.videoCodecIndex = vc::videoCodecNames().indexOf(QStringLiteral("XviD MPEG-4 Codec"));
        camera.setConnected(true);
        camera.setCapFilename(recording);
        if (!camera.startCapture()) {
            std::printf("psnr none capture does not start\n");
            return 1;
        }
        runFor(3000);  // 75 of the clip's 100 pictures: it does not loop
        stats = camera.captureStats();
        camera.stopCapture();
    }
    const int frames = int(stats.framesWritten);
    if (stats.framesDropped != 0 || stats.framesDecoded != stats.framesWritten || frames < 25 ||
        countFrames(recording) != frames) {
        std::printf("psnr none pictures not aligned (decoded %lld, written %lld, dropped %lld, in the file %d)\n",
                    static_cast<long long>(stats.framesDecoded), static_cast<long long>(stats.framesWritten),
                    static_cast<long long>(stats.framesDropped), countFrames(recording));
        return 0;
    }
    const QString reference = QDir(folder).filePath(QStringLiteral("ffmpeg.avi"));
    QProcess::execute(QStringLiteral("ffmpeg"),
                      {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-threads"),
                       QStringLiteral("1"), QStringLiteral("-i"), clip, QStringLiteral("-frames:v"), QString::number(frames),
                       QStringLiteral("-threads"), QStringLiteral("1"), QStringLiteral("-c:v"), QStringLiteral("mpeg4"),
                       QStringLiteral("-vtag"), QStringLiteral("XVID"), QStringLiteral("-qscale:v"), QStringLiteral("6"),
                       QStringLiteral("-g"), QStringLiteral("50"), QStringLiteral("-bf"), QStringLiteral("0"),
                       QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), reference});
    const Psnr station = psnrAgainst(recording, clip, frames), ffmpeg = psnrAgainst(reference, clip, frames);
    std::printf("psnr %.2f %.2f %.2f %.2f %d\n", station.luma, station.all, ffmpeg.luma, ffmpeg.all, frames);
    return 0;
}

}  // namespace

int main(int argc, char **argv) {
    vc::applyMallocSettings();  // as the station's programs do
    int cameras = 16, seconds = 60, warmup = 5;
    QString codec = QStringLiteral("Motion JPEG");
    bool window = false, h264 = false, table = false, psnr = false, h265 = false, sub = true;
    QString clipDir;
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        auto next = [&] { return i + 1 < argc ? QString::fromLocal8Bit(argv[++i]) : QString(); };
        if (a == QLatin1String("--cameras")) cameras = next().toInt();
        else if (a == QLatin1String("--seconds")) seconds = next().toInt();
        else if (a == QLatin1String("--warmup")) warmup = next().toInt();
        else if (a == QLatin1String("--codec")) codec = next();
        else if (a == QLatin1String("--window")) window = true;
        else if (a == QLatin1String("--h264")) h264 = true;
        else if (a == QLatin1String("--table")) table = true;
        else if (a == QLatin1String("--psnr")) psnr = true;
        else if (a == QLatin1String("--clips")) clipDir = next();
        else if (a == QLatin1String("--h265")) h265 = true;
        else if (a == QLatin1String("--no-sub")) sub = false;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    QTemporaryDir work;
    if (psnr) return measurePsnr(work.path());
    const QString clip = QDir::temp().filePath(QStringLiteral("vigilcore_bench_640x480_mjpeg.avi"));
    if (!makeClip(clip)) {
        std::fprintf(stderr, "cannot make the clip with ffmpeg\n");
        return 1;
    }
    if (table) return printTable(QCoreApplication::applicationFilePath(), cameras, seconds, warmup, clip);
    const QString h264Clip = QDir::temp().filePath(QStringLiteral("vigilcore_bench_640x480_h264.avi"));
    if (h264 && !makeH264Clip(clip, h264Clip)) {
        std::fprintf(stderr, "cannot make the H.264 clip with ffmpeg\n");
        return 1;
    }
    ClipCameras network;
    if (!clipDir.isEmpty()) {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        const int port = probe.serverPort();
        probe.close();
        if (!network.start(clipDir, cameras, h265, sub, port)) {
            std::fprintf(stderr, "the clips cannot be made or the RTSP clip server does not start\n");
            return 1;
        }
        codec = QStringLiteral("H.264");  // copy
    }
    const QString suffix = clipDir.isEmpty() ? QStringLiteral(".avi") : QStringLiteral(".mp4");
    QFile list(work.filePath(QStringLiteral("sources.lst")));
    list.open(QIODevice::WriteOnly);
    for (int i = 0; i < cameras; ++i) {
        const QString source = !clipDir.isEmpty() ? network.mainUrl(i) : h264 ? h264Clip : clip;
        list.write(QStringLiteral("Cam%1=%2\n").arg(i).arg(source).toUtf8());
    }
    list.close();

    vc::DeviceCatalogue devices(work.path());
    devices.refreshNow();
    std::vector<std::unique_ptr<vc::CaptureControl>> controls;
    for (int i = 0; i < cameras; ++i) {
        auto c = std::make_unique<vc::CaptureControl>(QStringLiteral("V%1").arg(i), devices);
        c->choices.videoDeviceIndex = i;
        c->choices.videoCodecIndex = vc::videoCodecNames().indexOf(codec);
        if (!clipDir.isEmpty()) {
            c->choices.container = vc::RecordingContainer::Mp4;
            c->choices.subStreamUrl = network.subUrl(i);
        }
        c->setConnected(true);
        c->setCapFilename(work.filePath(QStringLiteral("V%1").arg(i) + suffix));
        if (!c->startCapture()) {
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
            const vc::CaptureStats s = c->captureStats();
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
    for (auto &c : controls) c->stopCapture();
    controls.clear();  // joins the workers; files are closed complete
    qint64 recorded = 0;
    for (int i = 0; i < cameras; ++i) recorded += QFileInfo(work.filePath(QStringLiteral("V%1").arg(i) + suffix)).size();
    if (!clipDir.isEmpty()) network.stop();
    const double kbitPerCamera = recorded * 8.0 / 1000.0 / (warmup + elapsed) / cameras;

    const double cameraSeconds = cameras * elapsed;
    std::printf("cameras %d%s, codec \"%s\", window %s, %.1f s measured after %d s warm-up\n", cameras,
                clipDir.isEmpty() ? ""
                : !sub            ? (h265 ? " (RTSP 1080p25 H.265, no sub-stream)" : " (RTSP 1080p25 H.264, no sub-stream)")
                : h265            ? " (RTSP 1080p25 H.265 + 360p10 sub-stream)"
                                  : " (RTSP 1080p25 H.264 + 360p10 sub-stream)",
                qPrintable(codec), window ? "4x4 shown" : "none", elapsed, warmup);
    std::printf("cpu seconds per camera-second: %.4f  (whole process: %.2f of a core)\n", cpu / cameraSeconds,
                cpu / elapsed);
    std::printf("frames decoded %lld (expected %.0f), written %lld, dropped %lld\n",
                static_cast<long long>(after.framesDecoded - before.framesDecoded),
                cameraSeconds * (!clipDir.isEmpty() && sub ? 10 : 25),
                static_cast<long long>(after.framesWritten - before.framesWritten),
                static_cast<long long>(after.framesDropped - before.framesDropped));
    std::printf("peak memory: %.1f MB\n", peakRssKb() / 1024.0);
    std::printf("recordings: %.0f kbit/s a camera\n", kbitPerCamera);
    std::printf("figures %.4f %.2f %lld %.0f %.0f %.0f\n", cpu / cameraSeconds, cpu / elapsed,
                static_cast<long long>(after.framesDropped - before.framesDropped), cameraSeconds * 25,
                peakRssKb() / 1024.0, kbitPerCamera);
    return 0;
}
