// Time from motion appearing in front of a camera to the alarm line in the log, with 1 and
// with 16 cameras running (640 x 480, 25 fps, JPEG, as USB cameras deliver them). Motion is
// switched on by creating a synthetic camera's trigger file; the clock starts then.
//
//   build/bench/alarm_latency_bench [trials per run, default 30]
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "run_until.h"
#include "wait_figures.h"
#include "station/station.h"
#include "camera/camera_slots.h"

namespace {

void wait(int ms) {
    runUntil([] { return false; }, ms);
}

void run(int cameras, int trials) {
    QTemporaryDir home;
    QDir().mkpath(home.filePath("Profile"));
    qputenv("VIGILCORE_VOLUMES", home.path().toUtf8());
    QFile sources(home.filePath("Profile/sources.lst"));
    sources.open(QIODevice::WriteOnly);
    for (int n = 0; n < cameras; ++n) {
        sources.write(QStringLiteral("Bench %1=synthetic:size=640x480&fps=25&jpeg=1&motion=%2\n")
                          .arg(n)
                          .arg(home.filePath(QStringLiteral("motion%1").arg(n)))
                          .toUtf8());
        QFile profile(home.filePath(QStringLiteral("Profile/cam%1.prf").arg(n)));
        profile.open(QIODevice::WriteOnly);
        profile.write(QStringLiteral("TITLE=Bench %1\r\nV_DEV=%1\r\nV_PRT=0\r\nA_DEV=0\r\nA_PRT=0\r\nACTIVE=True\r\n"
                                     "ARMED=True\r\nM_SEN=12\r\nVCODEC=Motion JPEG\r\nACODEC=PCM\r\n")
                          .arg(n)
                          .toUtf8());
    }
    sources.close();
    // Each alarm starts an episode; the next alarm line of that camera needs the episode over,
    // so episodes are one second long and a trial waits for its camera's to end.
    vc::SystemSettings settings;
    settings.list().setText(QStringLiteral("E_motion_rec_length=1\r\n"));
    settings.saveFile(home.filePath("Profile/system.dat"));

    vc::Station station(vc::ProgramFolders::at(home.path()));
    QStringList lines;
    QObject::connect(&station.log(), &vc::EventLog::lineLogged,
                     [&lines](const vc::LogLine &l) { lines << l.text; });
    station.startUp();
    auto &cams = station.cameras();
    runUntil([&] { return cams.devices().isLoaded(); }, 10000);  // the start-up's device scan
    station.startCamerasNow();
    runUntil([&] {
        for (int n = 0; n < cameras; ++n)
            if (cams.slot(n).capture().frameImage().isNull()) return false;
        return true;
    }, 20000);
    for (int n = 0; n < cameras; ++n) cams.slot(n).startMotionPolls(100);  // past the arm delay
    wait(3000);

    const QString alarm = station.texts().msg("log_motion_detected");
    std::vector<double> latencies;
    int missed = 0;
    for (int i = 0; i < trials; ++i) {
        const int n = i % cameras;
        const QString trigger = home.filePath(QStringLiteral("motion%1").arg(n));
        const QString line = alarm + QString::number(n) + QStringLiteral(" (Bench ") + QString::number(n) + u')';
        runUntil([&] { return !cams.slot(n).episodeRunning(); }, 30000);
        const qsizetype before = lines.count(line);
        QElapsedTimer t;
        QFile(trigger).open(QIODevice::WriteOnly);
        t.start();
        if (runUntil([&] { return lines.count(line) > before; }, 3000))
            latencies.push_back(double(t.nsecsElapsed()) / 1e6);
        else
            ++missed;
        QFile::remove(trigger);
        wait(1200);  // the scene settles before the next trial
    }
    if (latencies.empty()) {
        std::printf("%2d cameras: no alarm in %d trials\n", cameras, trials);
        return;
    }
    std::printf("%2d cameras: %zu alarms, %d missed; trigger to alarm line: median %.0f ms, 95th %.0f ms, max %.0f ms\n",
                cameras, latencies.size(), missed, percentile(latencies, 0.5), percentile(latencies, 0.95),
                *std::max_element(latencies.begin(), latencies.end()));
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("VIGILCORE_AUDIO", "null");
    QGuiApplication app(argc, argv);
    const int trials = argc > 1 ? std::max(1, atoi(argv[1])) : 30;
    run(1, trials);
    run(16, trials);
    return 0;
}
