// The station executable: the window when started plainly, the same core without any
// window with --headless (or when there is no display).
#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <cstdio>

#include "net/curl_global.h"
#include "platform/malloc_settings.h"
#include "platform/instance_lock.h"
#include "platform/termination_signals.h"
#include "station/station.h"
#include "station/station_check.h"
#include "station/station_process.h"
#include "ui/station_window.h"

namespace {

bool hasDisplay() {
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

int runWindow(QApplication &app, const vc::ProgramFolders &folders) {
    const auto lock = vc::claimProgramFolder(folders);
    if (!lock) {
        if (QGuiApplication::platformName() != QLatin1String("offscreen"))
            QMessageBox::information(nullptr, QStringLiteral("Vigilcore"), QString::fromLatin1(vc::kAnotherInstanceText));
        return 0;
    }
    vc::Station station(folders);
    const auto terminations = vc::stopOnTermination(station);
    auto window = std::make_unique<vc::StationWindow>(station);
    window->start();
    const int rc = app.exec();
    window.reset();
    return rc;
}

}  // namespace

int main(int argc, char **argv) {
    vc::applyMallocSettings();  // before any thread starts
    vc::CurlGlobal curl;        // before any thread starts
    bool headless = false;
    for (int i = 1; i < argc; ++i)
        // The check opens no window either.
        if (qstrcmp(argv[i], "--headless") == 0 || qstrcmp(argv[i], "--check") == 0) headless = true;
    if (!headless && !hasDisplay()) {
        std::fprintf(stderr, "vigilcore: no display found; running headless\n");
        headless = true;
    }
    if (headless) {
        // Overlays and scaled pictures need a GUI application; the offscreen platform gives
        // one without a display.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QGuiApplication app(argc, argv);
        if (vc::describeStation(app).check) return vc::runCheck();
        return vc::runHeadless(vc::ProgramFolders::fromEnvironment());
    }
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    vc::describeStation(app);
    return runWindow(app, vc::ProgramFolders::fromEnvironment());
}
