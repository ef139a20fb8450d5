// Pictures of the station for the documentation: starts the station window on the program
// folder it is given (VIGILCORE_HOME), waits for the cameras, opens the configuration
// centre and writes one PNG per page into the folder named on the command line.
#include <QApplication>
#include <QDir>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <cstdio>

#include "net/curl_global.h"
#include "station/station.h"
#include "station/station_process.h"
#include "ui/form_main.h"
#include "ui/form_setup.h"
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
    vc::TFormMain *main = window.mainForm();
    main->setGeometry(0, 0, 1280, 800);
    int failures = 0;
    // The cameras start two seconds after the window; a few seconds more show moving pictures.
    QTimer::singleShot(6000, &app, [&] {
        failures += !save(main, out, QStringLiteral("main-window"));
        vc::SetupCentre &centre = main->centre();
        centre.SB_SetupClick();
        QWidget *setup = centre.window();
        failures += !save(setup, out, QStringLiteral("centre-home"));
        centre.SB_syssetClick();
        const char *names[] = {"general", "storage", "remote", "alarm", "sensor", "record"};
        const vc::SystemPages &sys = centre.pages().sys;
        for (int i = 0; i < 6; ++i) {
            centre.SB_sys_generalClick(i);
            auto *inner = sys.PGC_sys->widget(i)->findChild<QTabWidget *>();
            for (int sub = 0; sub < inner->count(); ++sub) {
                inner->setCurrentIndex(sub);
                const QString suffix = inner->count() > 1 ? QStringLiteral("-%1").arg(sub + 1) : QString();
                failures += !save(setup, out, QStringLiteral("settings-") + QLatin1String(names[i]) + suffix);
            }
            inner->setCurrentIndex(0);
        }
        centre.SB_aboutClick();
        failures += !save(setup, out, QStringLiteral("centre-about"));
        centre.SB_setup_closeClick();
        station.ExitSystem(vc::Station::ExitMode::NoQuestion);
    });
    app.exec();
    return failures ? 1 : 0;
}
