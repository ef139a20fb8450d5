// Pictures of the station for the documentation: starts the station window on the program
// folder it is given (VIGILCORE_HOME), waits for the cameras, opens the configuration
// centre and writes one PNG per page into the folder named on the command line.
#include <QApplication>
#include <QDir>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <cstdio>

#include "scheduler/scheduler.h"
#include "net/curl_global.h"
#include "station/station.h"
#include "station/station_process.h"
#include "ui/form_main.h"
#include "ui/form_setup.h"
#include "ui/page_scheduler.h"
#include "ui/mask_areas.h"
#include "ui/page_camera.h"
#include "ui/setup_centre.h"
#include "ui/station_window.h"

namespace {

bool save(QWidget *w, const QDir &out, const QString &name) {
    const QString path = out.filePath(name + QStringLiteral(".png"));
    const bool ok = w->grab().save(path);
    std::fprintf(stderr, "%s %s\n", ok ? "wrote" : "could not write", qPrintable(path));
    return ok;
}

}  // namespace

int main(int argc, char **argv) {
    vc::CurlGlobal curl;  // before any thread starts
    QApplication app(argc, argv);
    vc::describeStation(app);
    if (argc < 2) {
        std::fprintf(stderr, "usage: vigilcore-screenshots DIR\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    QDir().mkpath(out.path());
    vc::Station station(vc::ProgramFolders::fromEnvironment());
    vc::StationWindow window(station);
    window.start();
    vc::MainWindow *main = window.mainForm();
    main->setGeometry(0, 0, 1280, 800);
    int failures = 0;
    // The cameras start two seconds after the window; a few seconds more show moving pictures.
    QTimer::singleShot(6000, &app, [&] {
        failures += !save(main, out, QStringLiteral("main-window"));
        vc::SetupCentre &centre = main->centre();
        centre.openSetup();
        QWidget *setup = centre.window();
        failures += !save(setup, out, QStringLiteral("centre-home"));
        centre.showSettingsPages();
        const char *names[] = {"general", "storage", "remote", "alarm", "sensor", "record"};
        const vc::SystemPages &sys = centre.pages().sys;
        for (int i = 0; i < 6; ++i) {
            centre.showSettingsPage(i);
            auto *inner = sys.settingsTabs->widget(i)->findChild<QTabWidget *>();
            for (int sub = 0; sub < inner->count(); ++sub) {
                inner->setCurrentIndex(sub);
                const QString suffix = inner->count() > 1 ? QStringLiteral("-%1").arg(sub + 1) : QString();
                failures += !save(setup, out, QStringLiteral("settings-") + QLatin1String(names[i]) + suffix);
            }
            inner->setCurrentIndex(0);
        }
        // The scheduler with two entries, the first one loaded into its four steps.
        vc::Scheduler &scheduler = station.scheduler();
        for (const char *code : {"100;08001730;1010000000000000;1111100", "001;22000600;;0000011"})
            scheduler.store(*vc::buildScheduleRow(vc::choiceOfCode(QLatin1String(code)), scheduler.words()));
        centre.pages().schedulerButton->click();
        centre.findChild<vc::SchedulerPage *>()->entryChosen();
        failures += !save(setup, out, QStringLiteral("scheduler"));
        centre.showAbout();
        failures += !save(setup, out, QStringLiteral("centre-about"));

        // The camera page with camera 0 released onto the live preview; two masks are drawn
        // once its pictures have come.
        centre.pages().cameraButton->click();
        vc::CameraPage *page = &centre.cameraPage();
        vc::SetupCentre *centrePtr = &centre;
        page->askYesNo = [](const QString &) { return true; };
        page->listCameras();
        page->controls().cameraCombo->setCurrentIndex(0);
        page->cameraChosen(0);
        // Locals of this function are gone by then: the later steps take pointers.
        QTimer::singleShot(3000, &app, [&app, &failures, &station, out, setup, page, centrePtr] {
            vc::MaskAreas &masks = page->masks();
            for (const QRect r : {QRect(12, 14, 70, 50), QRect(220, 150, 86, 72)}) {
                masks.previewPressed(Qt::LeftButton, r.x(), r.y());
                masks.previewDragged(Qt::LeftButton, r.right(), r.bottom());
                masks.previewReleased(Qt::LeftButton);
            }
            QTimer::singleShot(1000, &app, [&failures, &station, out, setup, page, centrePtr] {
                failures += !save(setup, out, QStringLiteral("camera_page"));
                page->cancelCamera();
                centrePtr->closeSetup();
                station.exitStation(vc::Station::ExitMode::NoQuestion);
            });
        });
    });
    app.exec();
    return failures ? 1 : 0;
}
