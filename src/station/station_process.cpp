/*
 * Starts a station process. describeStation parses the command line into StationOptions,
 * runStationTool dispatches one tool, and runHeadless runs a windowless station. In runHeadless,
 * claimProgramFolder must succeed before the Station is built, so a second process on the same
 * folder stops before creating one. The lock and the termination handler it receives stay alive as
 * locals until the event loop returns.
 */
#include "station/station_process.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QTimer>
#include <cstdio>

#include "core/program_place.h"
#include "platform/file_modes.h"
#include "platform/instance_lock.h"
#include "platform/termination_signals.h"
#include "station/station.h"
#include "station/station_tools.h"

namespace vc {

StationOptions describeStation(QCoreApplication &app, bool tools) {
    QCoreApplication::setApplicationName(QStringLiteral("Vigilcore"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VIGILCORE_VERSION));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Vigilcore video-surveillance station.\n"
        "Data lives in the program folder:\n"
        "  VIGILCORE_HOME when it is set;\n"
        "  else, for an installed program (one in a folder the user may not write, or in\n"
        "  <prefix>/bin beside <prefix>/share/vigilcore), the XDG data folder\n"
        "  ($XDG_DATA_HOME/vigilcore, by default ~/.local/share/vigilcore); a shared file\n"
        "  it lacks (languages, voice alerts, floor map) is copied there from\n"
        "  <prefix>/share/vigilcore at start;\n"
        "  else the folder of this program (a build tree or a portable copy).\n"
        "Automatic storage records into <program folder>/VCLog on the disk of the home\n"
        "folder and into <mount point>/VCLog on other disks the user may write."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption headless(QStringLiteral("headless"), QStringLiteral("Run the station without any window."));
    const QCommandLineOption check(
        QStringLiteral("check"),
        QStringLiteral("Print what the station would use (program folder, settings file, disks, cameras, "
                       "serial ports, sound output) and end; the exit code is 1 when something required "
                       "is missing."));
    parser.addOption(headless);
    parser.addOption(check);
    const QCommandLineOption list(QStringLiteral("list-settings"), QStringLiteral("Print every setting as KEY=VALUE."));
    const QCommandLineOption get(QStringLiteral("get"), QStringLiteral("Print the value of one setting."),
                                 QStringLiteral("KEY"));
    const QCommandLineOption set(QStringLiteral("set"),
                                 QStringLiteral("Set one setting in system.dat (checked against the settings table; "
                                                "refused while a station runs on the program folder). For the web "
                                                "console: --set CB_web_on=True"),
                                 QStringLiteral("KEY=VALUE"));
    const QCommandLineOption addUser(QStringLiteral("add-user"),
                                     QStringLiteral("Add a web console user (with --role); the password is asked twice "
                                                    "on the terminal, or read as one line from standard input."),
                                     QStringLiteral("NAME"));
    const QCommandLineOption role(QStringLiteral("role"), QStringLiteral("The new user's role: admin or viewer."),
                                  QStringLiteral("ROLE"), QStringLiteral("viewer"));
    const QCommandLineOption removeUser(QStringLiteral("remove-user"), QStringLiteral("Remove a web console user."),
                                        QStringLiteral("NAME"));
    // The tool options are registered only when `tools` is true; otherwise the parser rejects them
    // as unknown, and the tool fields of the options stay empty.
    if (tools) parser.addOptions({list, get, set, addUser, role, removeUser});
    parser.process(app);
    // Brace initialisation fills headless and check, in the struct's member order.
    StationOptions options{parser.isSet(headless), parser.isSet(check)};
    if (tools) {
        options.listSettings = parser.isSet(list);
        options.getKey = parser.value(get);
        options.setAssignment = parser.value(set);
        options.addUser = parser.value(addUser);
        options.removeUser = parser.value(removeUser);
        // Without --role this is the option's default, "viewer".
        options.role = parser.value(role);
    }
    return options;
}

// Fixed precedence: list, get, set, add-user, then remove-user. Only the first one given runs, and
// 2 is returned when none is given.
int runStationTool(const StationOptions &o, const ProgramFolders &folders) {
    if (o.listSettings) return listSettings(folders);
    if (!o.getKey.isEmpty()) return printSetting(folders, o.getKey);
    if (!o.setAssignment.isEmpty()) return setSetting(folders, o.setAssignment);
    if (!o.addUser.isEmpty()) return addWebUser(folders, o.addUser, o.role);
    if (!o.removeUser.isEmpty()) return removeWebUser(folders, o.removeUser);
    return 2;
}

std::unique_ptr<InstanceLock> claimProgramFolder(const ProgramFolders &folders) {
    // The folders made here and by the seeding hold the settings: the user's alone.
    keepNewFilesPrivate();
    // The program folder is made before the lock is taken on it.
    QDir().mkpath(folders.program);
    auto lock = std::make_unique<InstanceLock>(folders.program);
    if (lock->acquire()) {
        // Seeding happens only after the lock is held, so a refused second start never copies
        // files into a folder a running station uses.
        seedProgramFolder(folders, installedShareOf(QCoreApplication::applicationDirPath()));
        return lock;
    }
    // The refusal goes to stderr, and the caller gets null.
    std::fprintf(stderr, "%s\n", kAnotherInstanceText);
    return nullptr;
}

std::unique_ptr<TerminationSignals> stopOnTermination(Station &station) {
    auto handler = std::make_unique<TerminationSignals>();
    // The lambda holds the station by reference, but the station is also the connection's context
    // object, so the connection is dropped when the station is destroyed. A signal always runs the
    // exit routine without a question.
    QObject::connect(handler.get(), &TerminationSignals::terminationRequested, &station,
                     [&station] { station.exitStation(Station::ExitMode::NoQuestion); });
    return handler;
}

int runHeadless(const ProgramFolders &folders) {
    const auto lock = claimProgramFolder(folders);
    // claimProgramFolder has already printed the refusal, and no station is built.
    if (!lock) return 0;
    // Locals are destroyed in reverse order: the signal handler goes first, then the station, and
    // the folder lock is released last.
    Station station(folders);
    const auto terminations = stopOnTermination(station);
    // Only lines the operator's screen would show are printed, and each is flushed at once so a
    // pipe or journal sees it without delay.
    QObject::connect(&station.log(), &EventLog::lineLogged, [&station](const LogLine &line) {
        if (!station.showsOnScreen(line)) return;
        std::fprintf(stdout, "%s\n", line.viewText().toLocal8Bit().constData());
        std::fflush(stdout);
    });
    station.startUp();
    // No splash window to show: the camera pass runs as soon as the loop does (or once the
    // start-up's device scan has arrived), not two seconds later.
    QTimer::singleShot(0, &station, &Station::startCamerasNow);
    // The event loop runs until the exit routine ends it, and its return value becomes the process
    // exit code.
    return QCoreApplication::exec();
}

}  // namespace vc
