// Time from a motion alarm to its MQTT message at a local broker: the alarm line in the log
// (the moment the station knows) to the arrival of "<prefix>/camera/0/motion ON" at a
// subscriber, and from the camera's motion trigger to that arrival. One synthetic camera,
// 640 x 480 at 25 fps; a Mosquitto on 127.0.0.1 that the harness starts.
//
//   build/bench/mqtt_latency_bench [trials, default 30]
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <mosquitto.h>
#include <vector>

#include "camera/camera_slots.h"
#include "run_until.h"
#include "wait_figures.h"
#include "station/station.h"

namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds from `from` to `to` as a double, with fractions kept; it comes out negative when
// `to` is earlier than `from`.
double ms(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Listening on port 0 makes the system pick a free port on localhost; the probe closes when it
// goes out of scope, so the port is handed on for mosquitto to bind.
quint16 freePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// The subscriber: the arrival time of each "ON" on the motion topic, on the library's thread.
std::atomic<int> arrivals{0};
// Holds raw steady_clock ticks rather than a time_point so it fits in a std::atomic; main rebuilds
// the time_point from the count. Only the latest arrival is kept.
std::atomic<Clock::rep> lastArrival{0};

// Only a payload of exactly the two bytes "ON" counts, so an "OFF" on the same topic is ignored.
// The time is stored before the counter goes up, so once main sees `arrivals` rise, `lastArrival`
// already holds that arrival.
void onMessage(mosquitto *, void *, const mosquitto_message *m) {
    if (m->payloadlen == 2 && std::memcmp(m->payload, "ON", 2) == 0) {
        lastArrival = Clock::now().time_since_epoch().count();
        ++arrivals;
    }
}

}  // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("VIGILCORE_AUDIO", "null");
    QGuiApplication app(argc, argv);
    const int trials = argc > 1 ? std::max(1, atoi(argv[1])) : 30;

    QTemporaryDir home;
    const quint16 port = freePort();
    QFile conf(home.filePath("mosquitto.conf"));
    conf.open(QIODevice::WriteOnly);
    // Anonymous access lets both the subscriber and the station connect without credentials.
    conf.write(QStringLiteral("listener %1 127.0.0.1\nallow_anonymous true\n").arg(port).toUtf8());
    conf.close();
    QProcess broker;
    broker.start("mosquitto", {"-c", home.filePath("mosquitto.conf")});
    if (!broker.waitForStarted()) {
        std::printf("mosquitto could not be started\n");
        return 1;
    }
    // waitForStarted only says the process runs, so half a second of event loop gives the broker
    // time to open its listener.
    runUntil([] { return false; }, 500);

    mosquitto_lib_init();
    mosquitto *sub = mosquitto_new("bench-subscriber", true, nullptr);
    mosquitto_message_callback_set(sub, &onMessage);
    if (mosquitto_connect(sub, "127.0.0.1", port, 30) != MOSQ_ERR_SUCCESS) {
        std::printf("no connection to the broker\n");
        return 1;
    }
    // The topic is the E_mqtt_prefix set below, "bench/station", followed by "/camera/0/motion".
    mosquitto_subscribe(sub, nullptr, "bench/station/camera/0/motion", 1);
    // The library's network loop runs on its own thread, which is where onMessage is called; hence
    // the atomics.
    mosquitto_loop_start(sub);

    QDir().mkpath(home.filePath("Profile"));
    qputenv("VIGILCORE_VOLUMES", home.path().toUtf8());
    QFile sources(home.filePath("Profile/sources.lst"));
    sources.open(QIODevice::WriteOnly);
    sources.write(QStringLiteral("Bench 0=synthetic:size=640x480&fps=25&jpeg=1&motion=%1\n")
                      .arg(home.filePath("motion0"))
                      .toUtf8());
    sources.close();
    QFile profile(home.filePath("Profile/cam0.prf"));
    profile.open(QIODevice::WriteOnly);
    profile.write("TITLE=Bench 0\r\nV_DEV=0\r\nV_PRT=0\r\nA_DEV=0\r\nA_PRT=0\r\nACTIVE=True\r\n"
                  "ARMED=True\r\nM_SEN=12\r\nVCODEC=Motion JPEG\r\nACODEC=PCM\r\n");
    profile.close();
    vc::SystemSettings settings;
    // A one-second record length keeps each episode short, so the wait for the previous episode to
    // end stays brief.
    settings.list().setText(QStringLiteral("E_motion_rec_length=1\r\nCB_mqtt=True\r\nE_mqtt_host=127.0.0.1\r\n"
                                           "E_mqtt_port=%1\r\nE_mqtt_client=bench\r\nE_mqtt_prefix=bench/station\r\n")
                                .arg(port));
    settings.saveFile(home.filePath("Profile/system.dat"));

    vc::Station station(vc::ProgramFolders::at(home.path()));
    const QString alarm = station.texts().msg("log_motion_detected");
    std::atomic<Clock::rep> alarmLine{0};
    // Runs on the thread that emits lineLogged; the alarm line is matched by the start of its
    // text.
    QObject::connect(&station.log(), &vc::EventLog::lineLogged, [&](const vc::LogLine &l) {
        if (l.text.startsWith(alarm)) alarmLine = Clock::now().time_since_epoch().count();
    });
    station.startUp();
    auto &cams = station.cameras();
    runUntil([&] { return cams.devices().isLoaded(); }, 10000);
    station.startCamerasNow();
    runUntil([&] { return !cams.slot(0).capture().frameImage().isNull(); }, 20000);
    cams.slot(0).startMotionPolls(100);  // past the arm delay
    runUntil([] { return false; }, 3000);

    std::vector<double> fromLine, fromTrigger;
    int missed = 0;
    for (int i = 0; i < trials; ++i) {
        // Waiting for the previous episode to end makes each trigger start a new alarm rather than
        // extend the old one.
        runUntil([&] { return !cams.slot(0).episodeRunning(); }, 30000);
        // A trial succeeds when at least one new "ON" arrives after this snapshot of the count.
        const int before = arrivals;
        const Clock::time_point trigger = Clock::now();
        QFile(home.filePath("motion0")).open(QIODevice::WriteOnly);
        // Without an arrival within 3 s the trial counts as missed and adds no figures.
        if (runUntil([&] { return arrivals > before; }, 3000)) {
            const Clock::time_point arrived{Clock::duration(lastArrival.load())};
            // This is the most recent alarm line logged, read when the message has arrived.
            const Clock::time_point line{Clock::duration(alarmLine.load())};
            fromLine.push_back(ms(line, arrived));
            fromTrigger.push_back(ms(trigger, arrived));
        } else {
            ++missed;
        }
        QFile::remove(home.filePath("motion0"));
        // After the trigger is removed, 1.2 s passes, longer than the 1 s record length, before
        // the next trial's wait for the episode to end.
        runUntil([] { return false; }, 1200);
    }
    // With no arrivals, this early return keeps max_element and percentile from running on empty
    // vectors.
    if (fromLine.empty()) {
        std::printf("no MQTT message in %d trials\n", trials);
        return 1;
    }
    std::printf("%zu alarms, %d missed\nalarm line to MQTT message: median %.1f ms, 95th %.1f ms, max %.1f ms\n"
                "trigger to MQTT message:    median %.1f ms, 95th %.1f ms, max %.1f ms\n",
                fromLine.size(), missed, percentile(fromLine, 0.5), percentile(fromLine, 0.95),
                *std::max_element(fromLine.begin(), fromLine.end()), percentile(fromTrigger, 0.5),
                percentile(fromTrigger, 0.95), *std::max_element(fromTrigger.begin(), fromTrigger.end()));
    // With force true, the loop thread stops without a disconnect first.
    mosquitto_loop_stop(sub, true);
    mosquitto_destroy(sub);
    broker.terminate();
    broker.waitForFinished();
    return 0;
}
