// The watchdog run: how long the main thread is ever held while 16 cameras are armed and
// alarm over and over, with stills and motion recording on. Synthetic cameras (640 x 480,
// 25 fps, JPEG, as USB cameras deliver them) see motion while their trigger file exists; a
// driver thread switches every camera's motion on for 3 s and off for 4 s, all at once (the
// hardest case: 16 alarms in the same tenth of a second) or with --stagger spread over the
// cycle, so with a record length of 2 s every cycle is a new alarm: an alarm line, a still
// with its Camera row, a recording with its row. The station's main-thread watchdog
// (100 ms) measures every stretch of the main thread, the event log times every row it hands
// to its writer thread.
//
// With --hold-log S another connection (a backup, an sqlite3 shell) holds a write transaction
// on Log.db for S seconds from the fifth second of the run; --queue-limit N makes the event
// log's queue spill to its journal after N rows. At the end every line shown must be in the
// System table, in the order shown.
//
//   build/bench/main_thread_bench [--seconds 120] [--cameras 16] [--stagger]
//                                 [--hold-log 30] [--queue-limit 4096]
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include <sqlite3.h>
#include <unistd.h>

#include "camera/camera_slots.h"
#include "camera/capture/frame_feed.h"
#include "platform/main_thread_watchdog.h"
#include "station/station.h"

namespace {

constexpr int kMotionOnMs = 3000;
constexpr int kMotionOffMs = 4000;

struct Options {
    int seconds = 120;
    int cameras = 16;
    bool stagger = false;
    int holdLogSeconds = 0;
    int queueLimit = vc::EventLog::kQueueLimit;
};

Options parse(int argc, char **argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const bool valued = i + 1 < argc;
        if (std::strcmp(argv[i], "--stagger") == 0) o.stagger = true;
        if (valued && std::strcmp(argv[i], "--seconds") == 0) o.seconds = std::max(1, std::atoi(argv[++i]));
        if (valued && std::strcmp(argv[i], "--cameras") == 0) o.cameras = std::clamp(std::atoi(argv[++i]), 1, 16);
        if (valued && std::strcmp(argv[i], "--hold-log") == 0) o.holdLogSeconds = std::max(0, std::atoi(argv[++i]));
        if (valued && std::strcmp(argv[i], "--queue-limit") == 0) o.queueLimit = std::max(1, std::atoi(argv[++i]));
    }
    return o;
}

void writeFile(const QString &path, const QByteArray &text) {
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(text);
}

QString triggerOf(const QTemporaryDir &home, int n) { return home.filePath(QStringLiteral("motion%1").arg(n)); }

void prepare(const QTemporaryDir &home, int cameras) {
    QDir().mkpath(home.filePath("Profile"));
    QByteArray sources;
    for (int n = 0; n < cameras; ++n) {
        sources += QStringLiteral("Bench %1=synthetic:size=640x480&fps=25&jpeg=1&motion=%2\n")
                       .arg(n)
                       .arg(triggerOf(home, n))
                       .toUtf8();
        writeFile(home.filePath(QStringLiteral("Profile/cam%1.prf").arg(n)),
                  QStringLiteral("TITLE=Bench %1\r\nV_DEV=%1\r\nV_PRT=0\r\nA_DEV=0\r\nA_PRT=0\r\nACTIVE=True\r\n"
                                 "ARMED=True\r\nM_SEN=12\r\nVCODEC=Motion JPEG\r\nACODEC=PCM\r\n")
                      .arg(n)
                      .toUtf8());
    }
    writeFile(home.filePath("Profile/sources.lst"), sources);
    vc::SystemSettings settings;
    settings.list().setText(
        QStringLiteral("CB_motion_capture=True\r\nCB_motion_rec=True\r\nE_motion_rec_length=2\r\n"));
    settings.saveFile(home.filePath("Profile/system.dat"));
}

// Switches the cameras' motion on and off until told to stop.
void driveMotion(const QTemporaryDir &home, int cameras, bool stagger, std::stop_token stop) {
    const int cycle = kMotionOnMs + kMotionOffMs;
    QElapsedTimer clock;
    clock.start();
    std::vector<bool> on(cameras, false);
    while (!stop.stop_requested()) {
        for (int n = 0; n < cameras; ++n) {
            const qint64 offset = stagger ? qint64(n) * cycle / cameras : 0;
            const bool want = (clock.elapsed() + offset) % cycle < kMotionOnMs;
            if (want == on[n]) continue;
            on[n] = want;
            if (want)
                writeFile(triggerOf(home, n), QByteArray());
            else
                QFile::remove(triggerOf(home, n));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    for (int n = 0; n < cameras; ++n) QFile::remove(triggerOf(home, n));
}

constexpr int kHoldLeadMs = 5000;
constexpr const char *kHolderRow = "held by another program";

// Another program's connection: a write transaction on the database from `leadMs` on for
// `seconds`, as a backup or an sqlite3 shell holds it. Its own row is the one it commits.
void holdDatabase(const QString &db, int leadMs, int seconds, std::stop_token stop, std::atomic<int> *state) {
    for (int waited = 0; waited < leadMs && !stop.stop_requested(); waited += 20)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    sqlite3 *h = nullptr;
    sqlite3_open_v2(QFile::encodeName(db).constData(), &h, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_busy_timeout(h, 5000);
    const QByteArray begin = QByteArray("BEGIN IMMEDIATE; INSERT INTO System (Grade, Msg) VALUES (0, '") + kHolderRow + "');";
    if (sqlite3_exec(h, begin.constData(), nullptr, nullptr, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "could not take Log.db: %s\n", sqlite3_errmsg(h));
        state->store(-1);
        sqlite3_close(h);
        return;
    }
    state->store(1);
    for (int held = 0; held < seconds * 1000 && !stop.stop_requested(); held += 20)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(h);
    state->store(2);
}

// The System table's messages in the order written, the holder's own row left out.
QStringList systemMessages(const QString &db) {
    QStringList out;
    sqlite3 *h = nullptr;
    sqlite3_stmt *st = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(db).constData(), &h, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(h, "SELECT Msg FROM System ORDER BY rowid", -1, &st, nullptr) == SQLITE_OK)
        while (sqlite3_step(st) == SQLITE_ROW) {
            const QString msg = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
            if (msg != QLatin1String(kHolderRow)) out << msg;
        }
    sqlite3_finalize(st);
    sqlite3_close(h);
    return out;
}

// The calling thread's time on a CPU and time spent runnable but waiting for one, in ns
// (the scheduler's own account): a stretch made long by a busy machine shows as waiting.
struct ThreadTimes {
    qint64 cpuNs = 0;
    qint64 waitNs = 0;
};
ThreadTimes threadTimes() {
    QFile f(QStringLiteral("/proc/thread-self/schedstat"));
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QList<QByteArray> fields = f.readAll().split(' ');
    if (fields.size() < 2) return {};
    return {fields[0].toLongLong(), fields[1].toLongLong()};
}

// CPU time of the whole process so far, in s.
double processCpuSeconds() {
    QFile f(QStringLiteral("/proc/self/stat"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    const QByteArray text = f.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13) return 0;
    return double(fields[11].toLongLong() + fields[12].toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

QByteArray loadAverage() {
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? f.readAll().split(' ').mid(0, 3).join(' ') : QByteArray("?");
}

int filesIn(const QString &folder) { return int(QDir(folder).entryList(QDir::Files).size()); }

void printStretches(const char *phase, const vc::MainThreadWatchdog &watchdog) {
    std::printf("%s: stalls over %d ms: %d\n", phase, watchdog.thresholdMs(), watchdog.stallCount());
    std::printf("    longest main-thread stretch: %s\n", watchdog.longestStretch().text().toLocal8Bit().constData());
    std::printf("    longest wait for anything but a CPU within a stretch: %lld ms, in %s\n",
                static_cast<long long>(watchdog.longestWaitMs()),
                watchdog.longestWait().text().toLocal8Bit().constData());
}

}  // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("VIGILCORE_AUDIO", "null");
    if (qEnvironmentVariableIsEmpty("VIGILCORE_WATCHDOG_MS")) qputenv("VIGILCORE_WATCHDOG_MS", "100");
    QGuiApplication app(argc, argv);
    const Options options = parse(argc, argv);

    QTemporaryDir home;
    qputenv("VIGILCORE_VOLUMES", home.path().toUtf8());
    prepare(home, options.cameras);
    vc::Station station(vc::ProgramFolders::at(home.path()));
    station.log().setQueueLimit(options.queueLimit);
    // Every line shown, as its row reads: lines about the database itself are never rows.
    QStringList shown;
    QObject::connect(&station.log(), &vc::EventLog::lineLogged, [&](const vc::LogLine &l) {
        if (!l.text.startsWith(QLatin1String("Event database:"))) shown << l.marker + u' ' + l.text;
    });
    vc::MainThreadWatchdog *watchdog = station.watchdog();
    if (!watchdog) {
        std::fprintf(stderr, "the watchdog is off (VIGILCORE_WATCHDOG_MS=0)\n");
        return 1;
    }
    const QString alarmText = QStringLiteral("log_motion_detected");
    int alarms = 0;
    station.startUp();
    const QString alarmLine = station.texts().msg(alarmText);
    QObject::connect(&station.log(), &vc::EventLog::lineLogged, [&](const vc::LogLine &l) {
        if (l.text.startsWith(alarmLine)) ++alarms;
    });
    auto &cams = station.cameras();

    // Start-up in the event loop: the camera start, until every camera shows a picture.
    enum class Phase { Devices, Pictures, Run } phase = Phase::Devices;
    std::jthread driver, holder;
    std::atomic<int> holderState{0};
    QElapsedTimer runClock;
    ThreadTimes runStart, runEnd;
    double cpuStart = 0, cpuEnd = 0;
    QTimer step;
    step.setObjectName(QStringLiteral("bench:step"));
    QObject::connect(&step, &QTimer::timeout, [&] {
        switch (phase) {
        case Phase::Devices:
            if (!cams.devices().isLoaded()) return;
            station.startCamerasNow();
            phase = Phase::Pictures;
            return;
        case Phase::Pictures:
            for (int n = 0; n < options.cameras; ++n)
                if (cams.slot(n).capture().frames()->latest().isNull()) return;
            printStretches("start-up (camera start until every camera shows a picture)", *watchdog);
            for (int n = 0; n < options.cameras; ++n) cams.slot(n).startMotionPolls(100);  // past the arm delay
            watchdog->resetStatistics();
            station.log().clearWriteTimes();
            alarms = 0;
            driver = std::jthread([&home, options](std::stop_token stop) {
                driveMotion(home, options.cameras, options.stagger, stop);
            });
            if (options.holdLogSeconds > 0)
                holder = std::jthread([db = station.folders().database(), options, &holderState](std::stop_token stop) {
                    holdDatabase(db, kHoldLeadMs, options.holdLogSeconds, stop, &holderState);
                });
            runClock.start();
            runStart = threadTimes();
            cpuStart = processCpuSeconds();
            phase = Phase::Run;
            return;
        case Phase::Run:
            if (runClock.elapsed() < qint64(options.seconds) * 1000) return;
            runEnd = threadTimes();
            cpuEnd = processCpuSeconds();
            step.stop();
            QCoreApplication::quit();
            return;
        }
    });
    step.start(50);
    app.exec();
    driver = {};  // after the run: joining the driver is no stretch of the station's
    if (holderState.load() == 1) std::fprintf(stderr, "the run ended while Log.db was still held\n");
    holder = {};

    const vc::LatencyHistogram &writes = station.log().writeTimes();
    const QString logFolder = station.logFolder().path();
    std::printf("%d cameras armed, alarming for %d s (3 s motion, 4 s still, %s; stills and motion recording on):\n",
                options.cameras, options.seconds, options.stagger ? "out of step" : "all at once");
    std::printf("  alarms %d, stills %d, recordings %d\n", alarms, filesIn(logFolder + "frame"),
                filesIn(logFolder + "video"));
    printStretches("  the run", *watchdog);
    std::printf("  the station used %.2f cores on average; the machine's load average at the end: %s\n",
                (cpuEnd - cpuStart) / options.seconds, loadAverage().constData());
    std::printf("  main thread: %.1f s on a CPU (%.1f %% of the run), %.1f s ready but waiting for a CPU\n",
                (runEnd.cpuNs - runStart.cpuNs) / 1e9,
                100.0 * (runEnd.cpuNs - runStart.cpuNs) / (options.seconds * 1e9),
                (runEnd.waitNs - runStart.waitNs) / 1e9);
    std::printf("  rows handed to the writer thread %llu: median %.3f ms, 95th percentile %.3f ms, longest %.3f ms; "
                "%d checkpoints on their own thread\n",
                static_cast<unsigned long long>(writes.count()), writes.percentileNs(0.5) / 1e6,
                writes.percentileNs(0.95) / 1e6, writes.maxNs() / 1e6, station.log().checkpoints());
    QElapsedTimer drain;
    drain.start();
    const bool written = station.log().waitUntilWritten(60000);
    const QStringList stored = systemMessages(station.folders().database());
    int firstDifference = -1;
    for (int i = 0; i < std::max(shown.size(), stored.size()) && firstDifference < 0; ++i)
        if (i >= shown.size() || i >= stored.size() || shown[i] != stored[i]) firstDifference = i;
    if (options.holdLogSeconds > 0)
        std::printf("  Log.db held by another connection for %d s (%s)\n", options.holdLogSeconds,
                    holderState.load() == 2 ? "released before the end" : "NOT held as asked");
    std::printf("  rows: %lld lines shown, %lld System rows; all written %.1f s after the run: %s; %s\n",
                static_cast<long long>(shown.size()), static_cast<long long>(stored.size()), drain.elapsed() / 1e3,
                written ? "yes" : "NO",
                firstDifference < 0 ? "every line is a row, in order"
                                    : QStringLiteral("first difference at line %1").arg(firstDifference).toLocal8Bit().constData());
    std::fflush(stdout);
    station.exitStation(vc::Station::ExitMode::NoQuestion);
    return 0;
}
