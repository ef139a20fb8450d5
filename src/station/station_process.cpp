#include "station/station_process.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <cstdio>

#include "platform/instance_lock.h"
#include "platform/termination_signals.h"
#include "station/station.h"

namespace vc {

void describeStation(QCoreApplication &app) {
    QCoreApplication::setApplicationName(QStringLiteral("Vigilcore"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VIGILCORE_VERSION));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Vigilcore video-surveillance station.\n"
        "Data lives in the program folder: the folder of this program, or VIGILCORE_HOME."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption({QStringLiteral("headless"), QStringLiteral("Run the station without any window.")});
    parser.process(app);
}

std::unique_ptr<InstanceLock> claimProgramFolder(const ProgramFolders &folders) {
    QDir().mkpath(folders.program);
    auto lock = std::make_unique<InstanceLock>(folders.program);
    if (lock->acquire()) return lock;
    std::fprintf(stderr, "%s\n", kAnotherInstanceText);
    return nullptr;
}

std::unique_ptr<TerminationSignals> stopOnTermination(Station &station) {
    auto handler = std::make_unique<TerminationSignals>();
    QObject::connect(handler.get(), &TerminationSignals::terminationRequested, &station,
                     [&station] { station.ExitSystem(Station::ExitMode::NoQuestion); });
    return handler;
}

int runHeadless(const ProgramFolders &folders) {
    const auto lock = claimProgramFolder(folders);
    if (!lock) return 0;
    Station station(folders);
    const auto terminations = stopOnTermination(station);
    QObject::connect(&station.log(), &EventLog::lineLogged, [](const LogLine &line) {
        std::fprintf(stdout, "%s\n", line.viewText().toLocal8Bit().constData());
        std::fflush(stdout);
    });
    station.startUp();
    return QCoreApplication::exec();
}

}  // namespace vc
