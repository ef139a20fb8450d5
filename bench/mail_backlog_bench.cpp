// Whether alarm mail keeps up while alarms go on: one camera (640 x 480, 25 fps, JPEG)
// fires every 20 s for 5 minutes with stills, motion recording and mail on, and a local
// SMTP server (aiosmtpd, tests/support/net_servers.py) takes the mails. For every clip it
// prints the time from its recording's end (the episode's end) to its arrival at the server.
//
//   build/bench/mail_backlog_bench [alarms, default 15] [seconds between alarms, default 20]
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "camera/camera_slots.h"
#include "run_until.h"
#include "station/station.h"
#include "wait_figures.h"

namespace {

quint16 freePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// The clip names of the mails the server has kept, read from each new mail's headers.
void scanArrivals(const QString &folder, QHash<QString, qint64> &arrived, QSet<QString> &seen, qint64 now) {
    const QStringList mails = QDir(folder).entryList({QStringLiteral("*.eml")}, QDir::Files);
    for (const QString &m : mails) {
        if (seen.contains(m)) continue;
        seen.insert(m);
        QFile f(folder + u'/' + m);
        if (!f.open(QIODevice::ReadOnly)) continue;
        const QByteArray text = f.readAll();
        for (qsizetype at = text.indexOf("filename="); at >= 0; at = text.indexOf("filename=", at + 1)) {
            const qsizetype start = text.indexOf('"', at) + 1;
            const qsizetype end = text.indexOf('"', start);
            const QString name = QString::fromUtf8(text.mid(start, end - start));
            if (name.endsWith(QLatin1String(".avi")) && !arrived.contains(name)) arrived.insert(name, now);
        }
    }
}

}  // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("VIGILCORE_AUDIO", "null");
    QGuiApplication app(argc, argv);
    const int alarms = argc > 1 ? std::max(1, atoi(argv[1])) : 15;
    const int every = argc > 2 ? std::max(5, atoi(argv[2])) : 20;

    QTemporaryDir home, mails;
    QDir().mkpath(home.filePath("Profile"));
    qputenv("VIGILCORE_VOLUMES", home.path().toUtf8());
    const QString trigger = home.filePath("motion0");
    QFile sources(home.filePath("Profile/sources.lst"));
    sources.open(QIODevice::WriteOnly);
    sources.write(QStringLiteral("Bench 0=synthetic:size=640x480&fps=25&jpeg=1&motion=%1\n").arg(trigger).toUtf8());
    sources.close();
    QFile profile(home.filePath("Profile/cam0.prf"));
    profile.open(QIODevice::WriteOnly);
    profile.write("TITLE=Bench 0\r\nV_DEV=0\r\nV_PRT=0\r\nA_DEV=0\r\nA_PRT=0\r\nACTIVE=True\r\nARMED=True\r\n"
                  "M_SEN=12\r\nVCODEC=Motion JPEG\r\nACODEC=PCM\r\n");
    profile.close();

    QProcess smtp;
    const quint16 port = freePort();
    smtp.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    smtp.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(VIGILCORE_SOURCE_DIR "/tests/support/net_servers.py"),
                                                    QStringLiteral("smtp"), QString::number(port), mails.path()});
    if (!smtp.waitForReadyRead(10000) || !smtp.readLine().startsWith("ready")) {
        std::printf("the SMTP server did not start (python3-aiosmtpd)\n");
        return 1;
    }

    vc::SystemSettings settings;
    settings.list().setText(QStringLiteral("E_motion_rec_length=5\r\nCB_motion_capture=True\r\nCB_motion_rec=True\r\n"
                                           "CB_motion_mail=True\r\nE_email_size=20000\r\nE_smtp=127.0.0.1\r\n"
                                           "E_smtp_port=%1\r\nE_mail_from=station@bench.test\r\n"
                                           "E_mail_to=operator@bench.test\r\n")
                                .arg(port));
    settings.saveFile(home.filePath("Profile/system.dat"));

    vc::Station station(vc::ProgramFolders::at(home.path()));
    station.startUp();
    auto &cams = station.cameras();
    runUntil([&] { return cams.devices().isLoaded(); }, 10000);
    station.startCamerasNow();
    runUntil([&] { return !cams.slot(0).capture().frameImage().isNull(); }, 20000);
    cams.slot(0).startMotionPolls(100);  // past the arm delay
    runUntil([] { return false; }, 3000);

    QElapsedTimer clock;
    clock.start();
    // Each episode's end: the clip it recorded is the last recording file the capture opened
    // (by the time this runs, the capture is back on its holding file).
    QHash<QString, qint64> ended, arrived;
    QSet<QString> seen;
    QString recording;
    QObject::connect(&cams.slot(0).capture(), &vc::CaptureControl::fileOpened, [&](const QString &file) {
        if (QFileInfo(file).fileName().startsWith(QLatin1String("V0_"))) recording = QFileInfo(file).fileName();
    });
    QObject::connect(&cams.slot(0), &vc::CameraSlot::episodeTimedOut, [&] {
        if (!recording.isEmpty()) ended.insert(recording, clock.elapsed());
        recording.clear();
    });
    for (int i = 0; i < alarms; ++i) {
        const qint64 at = qint64(i) * every * 1000;
        runUntil([&] {
            scanArrivals(mails.path(), arrived, seen, clock.elapsed());
            return clock.elapsed() >= at;
        }, qint64(every) * 1000 + 5000);
        QFile(trigger).open(QIODevice::WriteOnly);  // motion for 2 s
        runUntil([] { return false; }, 2000);
        QFile::remove(trigger);
    }
    // Every clip recorded has a minute and a half to arrive.
    const qint64 end = clock.elapsed() + 90000;
    runUntil([&] {
        scanArrivals(mails.path(), arrived, seen, clock.elapsed());
        return clock.elapsed() > end || (ended.size() >= alarms && arrived.size() >= ended.size());
    }, 100000);

    // Milliseconds from each recording's end to its clip's arrival; -1 for a clip that never came.
    std::vector<qint64> delays;
    for (auto it = ended.cbegin(); it != ended.cend(); ++it)
        delays.push_back(arrived.contains(it.key()) ? arrived.value(it.key()) - it.value() : -1);
    const Figures f = summarise(delays);
    std::printf("%d alarms every %d s: %lld clips recorded, %d did not arrive; recording end to arrival: "
                "median %.1f s, max %.1f s; %lld mails in all\n",
                alarms, every, qlonglong(ended.size()), f.missing, f.median / 1000.0, f.max / 1000.0,
                qlonglong(seen.size()));
    smtp.kill();
    smtp.waitForFinished();
    return f.missing == 0 && f.max >= 0 && f.max <= 60000 ? 0 : 2;
}
