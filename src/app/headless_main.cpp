// vigilcore-headless: the station without any window, built from the core alone (no widget
// library is linked), for servers and service managers. Runs like `vigilcore --headless`;
// its tools set settings and web console users on a box without a display.
#include <QGuiApplication>

#include "station/station_check.h"
#include "net/curl_global.h"
#include "platform/malloc_settings.h"
#include "station/station_process.h"

int main(int argc, char **argv) {
    vc::applyMallocSettings();  // before any thread starts
    vc::CurlGlobal curl;        // before any thread starts
    // Overlays and scaled pictures need a GUI application; the offscreen platform gives one
    // without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const vc::StationOptions options = vc::describeStation(app, true);
    if (options.check) return vc::runCheck();
    if (options.runsTool()) return vc::runStationTool(options, vc::ProgramFolders::fromEnvironment());
    return vc::runHeadless(vc::ProgramFolders::fromEnvironment());
}
