#include "ui/station_window.h"

#include "app/station.h"
#include "ui/form_main.h"
#include "ui/form_setup.h"
#include "ui/form_splash.h"

namespace vc {

StationWindow::StationWindow(Station &station, QObject *parent) : QObject(parent), station_(station) {}

StationWindow::~StationWindow() = default;

void StationWindow::start() {
    splash_ = std::make_unique<TFormSplash>();
    splash_->show();
    splash_->repaint();
    main_ = std::make_unique<TFormMain>(station_);
    setup_ = std::make_unique<TFormSetup>(main_.get());
    connect(&station_, &Station::cameraStartBegins, this, [this] { splash_.reset(); });
    main_->startUp();
    main_->show();
    main_->FormShow();
}

}  // namespace vc
