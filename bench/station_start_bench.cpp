// The station process with network cameras, as a service manager starts it: GStreamer's RTSP
// server (bench/rtsp_bench_server.py) serves N live 320 x 240, 25 fps mounts; a program
// folder names them in sources.lst and records every one (cam<n>.prf: RECORD=True, the
// codec copying what the camera sends); vigilcore-headless starts on it. Times from the
// start call (the fork) to the "System ready." line on the station's stdout and to each
// camera's recording file growing on disk (polled every 20 ms), over --runs starts.
//
// --down S: in the last run the server is killed for S seconds and started again; the time
// runs from its "ready" line to each camera's recording growing again.
// --cpu S: the station's process CPU time (utime + stime) over S seconds of recording and its
// peak memory (VmHWM), for the N RTSP cameras and for N file cameras playing a clip recorded
// from the same server (same size, rate and codec).
//
// --size WxH: the cameras' picture size (320x240 unless given).
// Wall-clock figures: on a loaded machine they include waiting for a CPU; the load average
// is printed with them.
//
// --station PATH: another build of the station program, to compare.
//
// --h264, --key-at-play, --key-clock: H.264 cameras of three kinds (bench/rtsp_server_process.h).
//
// --clips DIR: today's cameras instead: each a 1920 x 1080, 25 fps H.264 main stream (--h265:
// H.265) and a 640 x 360, 10 fps H.264 sub-stream (--no-sub: none), clips made once in DIR
// with the ffmpeg program and played in a loop by bench/rtsp_clip_server.py (no encoding in
// the server). Every camera armed and recording into MP4 by copy; only --cpu's figures
// (process CPU and peak memory) are taken.
//
//   station_start_bench [--cameras 16] [--h264 | --key-at-play | --key-clock] [--runs 3] [--down 0] [--cpu 0]
//                       [--size 320x240] [--station PATH]
//   station_start_bench --clips DIR [--h265] [--no-sub] [--cameras 16] --cpu 20
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <map>
#include <unistd.h>
#include <vector>

#include "clip_cameras.h"
#include "rtsp_server_process.h"
#include "wait_figures.h"

namespace {

QString loadAverage() {
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly)) return QStringLiteral("?");
    return QString::fromLatin1(f.readAll()).section(u' ', 0, 2);
}

void writeFile(const QString &path, const QString &text) {
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(text.toUtf8());
}

// A program folder whose cameras 0..n-1 are the sources given, each recording; with `subs`,
// each camera also has that sub-stream and is armed, recording into MP4.
void writeProgramFolder(const QString &home, const QStringList &sources, bool h264, const QStringList &subs = {}) {
    QDir().mkpath(home + QStringLiteral("/Profile"));
    QString list;
    for (int i = 0; i < sources.size(); ++i) list += QStringLiteral("Cam%1=%2\r\n").arg(i).arg(sources[i]);
    writeFile(home + QStringLiteral("/Profile/sources.lst"), list);
    for (int i = 0; i < sources.size(); ++i)
        writeFile(home + QStringLiteral("/Profile/cam%1.prf").arg(i),
                  QStringLiteral("TITLE=C%1\r\nV_DEV=%1\r\nV_PRT=0\r\nA_DEV=0\r\nA_PRT=0\r\nACTIVE=True\r\n"
                                 "RECORD=True\r\nARMED=%3\r\nM_SEN=12\r\nVCODEC=%2\r\nACODEC=PCM\r\n%4")
                      .arg(i)
                      .arg(h264 ? QStringLiteral("H.264") : QStringLiteral("Motion JPEG"))
                      .arg(subs.isEmpty() ? QStringLiteral("False") : QStringLiteral("True"))
                      .arg(subs.isEmpty() ? QString()
                                          : QStringLiteral("CONTAINER=MP4\r\nV_SUB_URL=%1\r\n").arg(subs.value(i))));
}

// The recording files under the program folder, by camera: the holding file ~V<n>.avi (.mp4)
// and the recordings video/V<n>_<date>.avi (.mp4).
std::map<int, qint64> recordedBytes(const QString &home, int cameras) {
    std::map<int, qint64> bytes;
    QDirIterator it(home, {QStringLiteral("*.avi"), QStringLiteral("*.mp4")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        QString name = it.fileName();
        if (name.startsWith(u'~')) name.remove(0, 1);
        if (!name.startsWith(u'V')) continue;
        QString digits;
        for (int i = 1; i < name.size() && name[i].isDigit(); ++i) digits += name[i];
        const int n = digits.isEmpty() ? -1 : digits.toInt();
        if (n >= 0 && n < cameras) bytes[n] += it.fileInfo().size();
    }
    return bytes;
}

QString shown(const Figures &f) {
    return QStringLiteral("median %1 ms, max %2 ms%3")
        .arg(f.median, 5, 'f', 0)
        .arg(f.max, 5, 'f', 0)
        .arg(f.missing ? QStringLiteral(" (%1 never)").arg(f.missing) : QString());
}

// A process's CPU time so far (utime + stime), in seconds.
double processCpuSeconds(qint64 pid) {
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    const QStringList fields = QString::fromLatin1(f.readAll()).section(u')', -1).split(u' ', Qt::SkipEmptyParts);
    // After the command: state is field 3, utime 14 and stime 15 of the whole line.
    return (fields.value(11).toDouble() + fields.value(12).toDouble()) / double(sysconf(_SC_CLK_TCK));
}

QString stationProgram = QStringLiteral(VIGILCORE_HEADLESS_BINARY);

class Station {
public:
    explicit Station(const QString &home) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VIGILCORE_HOME"), home);
        env.insert(QStringLiteral("VIGILCORE_VOLUMES"), home);
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::MergedChannels);
        clock.start();
        process.start(stationProgram, {});
    }
    ~Station() {
        if (process.state() == QProcess::NotRunning) return;
        process.terminate();
        if (!process.waitForFinished(10000)) process.kill();
        process.waitForFinished(5000);
    }
    // Reads what the station printed; the time of the ready line once seen.
    void take() {
        out += process.readAll();
        if (readyMs < 0 && out.contains("System ready.")) readyMs = clock.elapsed();
    }
    double cpuSeconds() const { return processCpuSeconds(process.processId()); }
    // The process's peak resident memory so far, in MB.
    double peakMb() const {
        QFile f(QStringLiteral("/proc/%1/status").arg(process.processId()));
        if (!f.open(QIODevice::ReadOnly)) return -1;
        for (const QByteArray &line : f.readAll().split('\n'))
            if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
        return -1;
    }

    QProcess process;
    QElapsedTimer clock;
    QByteArray out;
    qint64 readyMs = -1;
};

// Lets `ms` pass while the station's output is read (a full pipe would stall it).
void idle(Station &station, int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        station.process.waitForReadyRead(50);
        station.take();
    }
}

// Waits until every camera's recording grew past `floor` bytes (or `ms` passed); each
// camera's time on `clock` at that moment.
std::vector<qint64> waitForRecordings(Station &station, const QString &home, int cameras, const QElapsedTimer &clock,
                                      const std::map<int, qint64> &floor, int ms) {
    std::vector<qint64> at(size_t(cameras), -1);
    while (clock.elapsed() < ms) {
        station.process.waitForReadyRead(20);
        station.take();
        const auto bytes = recordedBytes(home, cameras);
        for (const auto &[n, size] : bytes) {
            const auto f = floor.find(n);
            if (at[size_t(n)] < 0 && size > (f == floor.end() ? 0 : f->second)) at[size_t(n)] = clock.elapsed();
        }
        if (std::none_of(at.begin(), at.end(), [](qint64 v) { return v < 0; })) break;
    }
    return at;
}

struct Usage {
    double cpu = 0;     // of a core
    double peakMb = 0;  // VmHWM at the end
};

Usage measureUsage(const QString &home, int cameras, int seconds) {
    Station station(home);
    waitForRecordings(station, home, cameras, station.clock, {}, 15000);
    idle(station, 2000);
    const double before = station.cpuSeconds();
    idle(station, seconds * 1000);
    return {(station.cpuSeconds() - before) / seconds, station.peakMb()};
}

// Today's cameras (--clips): main and sub-stream clips served as they are, every camera armed
// and recording by copy; the station's CPU and peak memory over `seconds`.
int measureClipCameras(const QString &dir, int cameras, bool h265, bool sub, int seconds) {
    ClipCameras clips;
    if (!clips.start(dir, cameras, h265, sub, freePort())) {
        std::fprintf(stderr, "the clips cannot be made or the RTSP clip server does not start\n");
        return 1;
    }
    QProcess &server = clips.server;
    const QString mainClip = clips.mainClip;
    QStringList urls, subs;
    for (int i = 0; i < cameras; ++i) {
        urls << clips.mainUrl(i);
        if (sub) subs << clips.subUrl(i);
    }
    std::printf("vigilcore-headless, %d RTSP cameras: main 1920x1080 %s 25 fps%s, armed, recording into MP4 by "
                "copy; load average %s\n",
                cameras, h265 ? "H.265" : "H.264", sub ? ", sub-stream 640x360 H.264 10 fps" : ", no sub-stream",
                qPrintable(loadAverage()));
    QTemporaryDir home;
    // Without a sub-stream the cameras are armed all the same (motion on the main stream).
    writeProgramFolder(home.path(), urls, true, sub ? subs : QStringList(cameras, QString()));
    Station station(home.path());
    waitForRecordings(station, home.path(), cameras, station.clock, {}, 15000);
    idle(station, 2000);
    // Whether the server kept up: the bytes recorded against the clip's own rate.
    auto total = [&] {
        qint64 sum = 0;
        for (const auto &[n, size] : recordedBytes(home.path(), cameras)) sum += size;
        return sum;
    };
    const qint64 bytesBefore = total();
    const double cpuBefore = station.cpuSeconds(), serverBefore = processCpuSeconds(server.processId());
    idle(station, seconds * 1000);
    const double cpu = (station.cpuSeconds() - cpuBefore) / seconds;
    const double serverCpu = (processCpuSeconds(server.processId()) - serverBefore) / seconds;
    const double recordedRate = double(total() - bytesBefore) / seconds / cameras;
    const double clipRate = double(QFileInfo(mainClip).size()) / 10;
    std::printf("process CPU over %d s: %.3f of a core; peak memory %.0f MB; each camera recorded %.0f kB/s, "
                "%.0f %% of its clip's rate; the RTSP server used %.2f of a core; load %s\n",
                seconds, cpu, station.peakMb(), recordedRate / 1000, 100 * recordedRate / clipRate, serverCpu,
                qPrintable(loadAverage()));
    clips.stop();
    return 0;
}

}  // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    int cameras = 16, runs = 3, down = 0, cpu = 0;
    QString width = QStringLiteral("320"), height = QStringLiteral("240");
    ServedCameras served;
    QString clips;
    bool h265 = false, sub = true;
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        auto next = [&] { return i + 1 < argc ? QString::fromLocal8Bit(argv[++i]).toInt() : 0; };
        if (a == QLatin1String("--cameras")) cameras = std::clamp(next(), 1, 16);
        else if (served.take(a)) continue;
        else if (a == QLatin1String("--runs")) runs = std::max(1, next());
        else if (a == QLatin1String("--down")) down = next();
        else if (a == QLatin1String("--cpu")) cpu = next();
        else if (a == QLatin1String("--station") && i + 1 < argc) stationProgram = QString::fromLocal8Bit(argv[++i]);
        else if (a == QLatin1String("--clips") && i + 1 < argc) clips = QString::fromLocal8Bit(argv[++i]);
        else if (a == QLatin1String("--h265")) h265 = true;
        else if (a == QLatin1String("--no-sub")) sub = false;
        else if (a == QLatin1String("--size") && i + 1 < argc) {
            const QStringList wh = QString::fromLocal8Bit(argv[++i]).split(u'x');
            if (wh.size() == 2 && wh[0].toInt() > 0 && wh[1].toInt() > 0) {
                width = wh[0];
                height = wh[1];
            }
        }
    }
    if (!clips.isEmpty()) return measureClipCameras(clips, cameras, h265, sub, std::max(cpu, 1));
    const int port = freePort();
    QProcess server;
    const QStringList size{width, height};
    if (!startServer(server, port, cameras, served.serverCodec, size)) {
        std::fprintf(stderr, "the RTSP server does not start\n");
        return 1;
    }
    QStringList urls;
    for (int i = 0; i < cameras; ++i) urls << QStringLiteral("rtsp://127.0.0.1:%1/cam%2").arg(port).arg(i);
    std::printf("vigilcore-headless, %d RTSP cameras (%s, %sx%s, 25 fps), all recording; load average %s\n",
                cameras, served.label, qPrintable(width), qPrintable(height), qPrintable(loadAverage()));

    for (int run = 1; run <= runs; ++run) {
        QTemporaryDir home;
        writeProgramFolder(home.path(), urls, served.h264);
        Station station(home.path());
        const std::vector<qint64> recording = waitForRecordings(station, home.path(), cameras, station.clock, {}, 20000);
        std::printf("run %d: start -> ready line %5lld ms; start -> recording %s; load %s\n", run,
                    station.readyMs, qPrintable(shown(summarise(recording))), qPrintable(loadAverage()));
        if (run < runs || down <= 0) continue;

        idle(station, 2000);
        stopServer(server);
        idle(station, down * 1000);
        const auto floor = recordedBytes(home.path(), cameras);
        if (!startServer(server, port, cameras, served.serverCodec, size)) {
            std::fprintf(stderr, "the RTSP server does not start again\n");
            return 1;
        }
        QElapsedTimer back;
        back.start();
        const std::vector<qint64> again = waitForRecordings(station, home.path(), cameras, back, floor, 20000);
        std::printf("server back after %d s down -> recording again %s; load %s\n", down,
                    qPrintable(shown(summarise(again))), qPrintable(loadAverage()));
    }

    if (cpu > 0) {
        QTemporaryDir work;
        // H.264 in MPEG-TS keeps the camera's start codes, as the RTSP camera sends them.
        const QString clip = work.filePath(served.h264 ? QStringLiteral("clip.ts") : QStringLiteral("clip.avi"));
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"), {QStringLiteral("-nostdin"), QStringLiteral("-loglevel"),
                                                QStringLiteral("error"), QStringLiteral("-rtsp_transport"),
                                                QStringLiteral("tcp"), QStringLiteral("-i"), urls[0],
                                                QStringLiteral("-t"), QStringLiteral("12"), QStringLiteral("-c"),
                                                QStringLiteral("copy"), clip});
        if (!ffmpeg.waitForFinished(60000) || !QFile::exists(clip)) {
            std::fprintf(stderr, "no clip recorded from the server\n");
            return 1;
        }
        QTemporaryDir rtspHome, fileHome;
        writeProgramFolder(rtspHome.path(), urls, served.h264);
        writeProgramFolder(fileHome.path(), QStringList(cameras, clip), served.h264);
        const Usage rtsp = measureUsage(rtspHome.path(), cameras, cpu);
        const Usage files = measureUsage(fileHome.path(), cameras, cpu);
        std::printf("process CPU over %d s recording, peak memory: %d RTSP cameras %.3f of a core, %.0f MB; "
                    "%d file cameras %.3f, %.0f MB; load %s\n",
                    cpu, cameras, rtsp.cpu, rtsp.peakMb, cameras, files.cpu, files.peakMb, qPrintable(loadAverage()));
    }
    stopServer(server);
    return 0;
}
