#include "ui/station_window.h"

#include <QTabWidget>
#include <QVBoxLayout>

#include "station/station.h"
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
    connect(main_.get(), &TFormMain::setupRequested, this, &StationWindow::openSetup);
    main_->startUp();
    main_->show();
    main_->FormShow();
}

void StationWindow::openSetup() {
    QTabWidget *pages = main_->pages();
    if (pages->parentWidget() != setup_.get()) {
        pages->setParent(setup_.get());
        auto *layout = new QVBoxLayout(setup_.get());
        layout->setContentsMargins(8, 8, 8, 8);
        layout->addWidget(pages);
    }
    pages->setCurrentIndex(0);
    pages->show();
    setup_->move(main_->geometry().center() - setup_->rect().center());
    setup_->show();
    setup_->raise();
}

}  // namespace vc
