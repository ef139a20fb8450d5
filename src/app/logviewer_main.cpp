// The event browser: lists what the station logged, shows its stills and plays its
// recordings. Reads the program folder's Log.db read-only, so it runs beside the station.
//   logviewer [--home DIR] [--screenshot FILE]
// --home: the program folder to read (default: VIGILCORE_HOME, else this program's folder).
// --screenshot: selects the newest still, lets its clip play a moment, saves the window as
// a picture and quits (the picture in the documentation).
#include <QApplication>
#include <QCommandLineParser>
#include <QTableView>
#include <QTimer>
#include <cstdio>

#include "core/program_folders.h"
#include "viewer/clip_player.h"
#include "viewer/event_list_model.h"
#include "viewer/viewer_texts.h"
#include "viewer/viewer_window.h"

namespace {

void takeScreenshot(vc::ViewerWindow &window, const QString &file) {
    auto selectStill = [&window] {
        for (int i = 0; i < window.model().rowCount(); ++i) {
            if (window.model().row(i).kind == vc::EventKind::Still && !window.model().row(i).gone) {
                window.table().selectRow(i);
                return true;
            }
        }
        return false;
    };
    auto *poll = new QTimer(&window);
    poll->setInterval(100);
    int waited = 0;
    bool selected = false;
    QObject::connect(poll, &QTimer::timeout, &window, [&window, poll, file, selectStill, waited, selected]() mutable {
        waited += 100;
        if (!selected && selectStill()) {
            selected = true;
            QTimer::singleShot(800, &window, [&window] { window.player().play(); });
        }
        if ((selected && window.player().framesShown() > 12) || waited > 15000) {
            poll->stop();
            const bool saved = window.grab().save(file);
            std::fprintf(stderr, "logviewer: %s %s\n", saved ? "saved" : "could not save", qPrintable(file));
            QApplication::exit(saved ? 0 : 1);
        }
    });
    poll->start();
}

}  // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("logviewer"));
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption home(QStringLiteral("home"), QStringLiteral("The program folder whose Log.db to read."),
                                  QStringLiteral("DIR"));
    const QCommandLineOption screenshot(QStringLiteral("screenshot"),
                                        QStringLiteral("Save a picture of the window with a still and its clip, then quit."),
                                        QStringLiteral("FILE"));
    parser.addOption(home);
    parser.addOption(screenshot);
    parser.process(app);

    const vc::ProgramFolders folders =
        parser.isSet(home) ? vc::ProgramFolders::at(parser.value(home)) : vc::ProgramFolders::fromEnvironment();
    vc::ViewerTexts texts;
    texts.load(folders.lang());
    texts.loadCameraNames(folders.profile());
    vc::ViewerWindow window(folders, texts);
    window.show();
    if (parser.isSet(screenshot)) takeScreenshot(window, parser.value(screenshot));
    return app.exec();
}
