/*
 * Sets up a station's windows. start shows a splash, then builds, starts and shows the main
 * window; the splash goes once camera start-up begins. The setup window is reached through the
 * main window's centre.
 */
#include "ui/station_window.h"


#include "station/station.h"
#include "ui/form_main.h"
#include "ui/form_setup.h"
#include "ui/form_splash.h"
#include "ui/setup_centre.h"

namespace vc {

StationWindow::StationWindow(Station &station, QObject *parent) : QObject(parent), station_(station) {}

StationWindow::~StationWindow() = default;

void StationWindow::start() {
    splash_ = std::make_unique<SplashWindow>();
    splash_->show();
    // Paints the splash now, so it appears before the main window is built and started.
    splash_->repaint();
    main_ = std::make_unique<MainWindow>(station_);
    // Connected before startUp, so the signal raised during start-up removes the splash.
    connect(&station_, &Station::cameraStartBegins, this, [this] { splash_.reset(); });
    main_->startUp();
    main_->show();
    main_->showStation();
}

SetupWindow *StationWindow::setupForm() const { return main_ ? main_->centre().window() : nullptr; }

// Needs start() first, because main_ is null until then.
void StationWindow::openSetup() { main_->centre().openSetup(); }

}  // namespace vc
