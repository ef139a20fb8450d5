// A recording played to the web console as fragmented MP4: CPU seconds per second of
// recording (utime + stime of the process) through PlaybackPipeline, the code the console
// runs: H.264 copied, Motion JPEG and XviD encoded to H.264 (libx264 ultrafast, zerolatency,
// one thread). Beside it, for the other way of showing a Motion JPEG or MPEG-4 file (an
// MJPEG stream at the file's own rate in an <img>), what ffmpeg spends on the same file.
//
//   playback_bench [--size 640x480] [--seconds 30]
#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <sys/resource.h>

#include "web/playback_pipeline.h"

extern "C" {
#include <libavutil/log.h>
}

namespace {

double cpuSeconds(int who) {
    rusage u{};
    getrusage(who, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

bool ffmpeg(const QStringList &args) {
    return QProcess::execute(QStringLiteral("ffmpeg"), QStringList{QStringLiteral("-v"), QStringLiteral("error"),
                                                                    QStringLiteral("-y")} + args) == 0;
}

// CPU seconds of one PlaybackPipeline run over `file`; the bytes go nowhere.
double pipelineCpu(const QString &file, bool *transcoded) {
    const double before = cpuSeconds(RUSAGE_SELF);
    vc::PlaybackPipeline pipeline;
    qint64 bytes = 0;
    if (!pipeline.open(file, 0, [&](const char *, int n) { bytes += n; })) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(file), qPrintable(pipeline.error()));
        return -1;
    }
    while (pipeline.step() == vc::PlaybackPipeline::Step::More) {}
    *transcoded = pipeline.transcodes();
    return cpuSeconds(RUSAGE_SELF) - before;
}

// CPU seconds ffmpeg spends making the MJPEG multipart stream of `file`.
double mjpegStreamCpu(const QString &file, bool copy) {
    const double before = cpuSeconds(RUSAGE_CHILDREN);
    ffmpeg({QStringLiteral("-threads"), QStringLiteral("1"), QStringLiteral("-i"), file, QStringLiteral("-an"),
            QStringLiteral("-c:v"), copy ? QStringLiteral("copy") : QStringLiteral("mjpeg"), QStringLiteral("-q:v"),
            QStringLiteral("5"), QStringLiteral("-threads"), QStringLiteral("1"), QStringLiteral("-f"),
            QStringLiteral("mpjpeg"), QStringLiteral("/dev/null")});
    return cpuSeconds(RUSAGE_CHILDREN) - before;
}

}  // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    av_log_set_level(AV_LOG_ERROR);
    QString size = QStringLiteral("640x480");
    int seconds = 30;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--size")) size = args[i + 1];
        if (args[i] == QLatin1String("--seconds")) seconds = args[i + 1].toInt();
    }
    QTemporaryDir dir;
    const QString source = QStringLiteral("testsrc2=s=%1:r=25:d=%2").arg(size).arg(seconds);
    struct Kind {
        const char *name;
        QStringList encode;
        bool jpegCopy;
    };
    const Kind kinds[] = {
        {"H.264", {QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-g"), QStringLiteral("25"),
                   QStringLiteral("-bf"), QStringLiteral("0"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p")}, false},
        {"Motion JPEG", {QStringLiteral("-c:v"), QStringLiteral("mjpeg"), QStringLiteral("-q:v"), QStringLiteral("5")}, true},
        {"XviD", {QStringLiteral("-c:v"), QStringLiteral("mpeg4"), QStringLiteral("-vtag"), QStringLiteral("XVID"),
                  QStringLiteral("-q:v"), QStringLiteral("6"), QStringLiteral("-g"), QStringLiteral("50")}, false},
    };
    std::printf("%s, %d s at 25 fps; CPU seconds per second of recording (cores while playing in real time)\n",
                qPrintable(size), seconds);
    std::printf("%-12s %-34s %-34s\n", "recording", "fMP4 for <video> (PlaybackPipeline)", "MJPEG for <img> (ffmpeg)");
    for (const Kind &k : kinds) {
        const QString file = dir.filePath(QString::fromLatin1(k.name) + QStringLiteral(".avi"));
        if (!ffmpeg(QStringList{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), source} + k.encode +
                    QStringList{file}))
            return 1;
        bool transcoded = false;
        const double fmp4 = pipelineCpu(file, &transcoded);
        const QString way = transcoded ? QStringLiteral("encoded to H.264") : QStringLiteral("copied");
        QString mjpeg = QStringLiteral("-");
        if (qstrcmp(k.name, "H.264") != 0) {
            const double m = mjpegStreamCpu(file, k.jpegCopy);
            mjpeg = QStringLiteral("%1 (%2)").arg(m / seconds, 0, 'f', 4).arg(k.jpegCopy ? QStringLiteral("JPEGs as they are")
                                                                                       : QStringLiteral("encoded to JPEG"));
        }
        std::printf("%-12s %-34s %-34s\n", k.name,
                    qPrintable(QStringLiteral("%1 (%2)").arg(fmp4 / seconds, 0, 'f', 4).arg(way)), qPrintable(mjpeg));
    }
    return 0;
}
