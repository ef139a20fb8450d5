// The station executable: the window when started plainly, the same core without any
// window with --headless.
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QMessageBox>
#include <cstdio>

#include "app/station.h"
#include "platform/instance_lock.h"
#include "platform/termination_signals.h"
#include "ui/station_window.h"

namespace {

bool hasDisplay() {
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

void printLine(const vc::LogLine &line) {
    std::fprintf(stdout, "%s\n", line.viewText().toLocal8Bit().constData());
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char **argv) {
    bool headless = false;
    for (int i = 1; i < argc; ++i)
        if (qstrcmp(argv[i], "--headless") == 0) headless = true;
    if (!headless && !hasDisplay()) {
        std::fprintf(stderr, "vigilcore: no display found; running headless\n");
        headless = true;
    }
    // Headless runs still draw overlays and scale pictures, which needs a GUI application
    // object; the offscreen platform gives one without a display.
    if (headless) qputenv("QT_QPA_PLATFORM", "offscreen");

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vigilcore"));
    QApplication::setApplicationVersion(QStringLiteral(VIGILCORE_VERSION));
    QApplication::setQuitOnLastWindowClosed(false);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Vigilcore video-surveillance station.\n"
        "Data lives in the program folder: the folder of this program, or VIGILCORE_HOME."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption({QStringLiteral("headless"), QStringLiteral("Run the station without any window.")});
    parser.process(app);

    const vc::ProgramFolders folders = vc::ProgramFolders::fromEnvironment();
    QDir().mkpath(folders.program);
    vc::InstanceLock lock(folders.program);
    if (!lock.acquire()) {
        const QString text = QStringLiteral("Another instance of program is running!");
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
        if (!headless && QGuiApplication::platformName() != QLatin1String("offscreen"))
            QMessageBox::information(nullptr, QStringLiteral("Vigilcore"), text);
        return 0;
    }

    vc::Station station(folders);
    vc::TerminationSignals terminations;
    QObject::connect(&terminations, &vc::TerminationSignals::terminationRequested, &station,
                     [&station] { station.ExitSystem(vc::Station::ExitMode::NoQuestion); });

    std::unique_ptr<vc::StationWindow> window;
    if (headless) {
        QObject::connect(&station.log(), &vc::EventLog::lineLogged, &printLine);
        station.startUp();
    } else {
        window = std::make_unique<vc::StationWindow>(station);
        window->start();
    }
    const int rc = app.exec();
    window.reset();
    return rc;
}
