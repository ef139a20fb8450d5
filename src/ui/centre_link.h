#pragma once
// The two halves of the station's window, the main window (MainWindow) and the configuration
// centre (SetupCentre), know each other only through this link: neither includes the
// other's header. The main window makes the link and, through makeSetupCentre, the centre;
// each half connects to the signals it answers and emits the ones it asks by. Both run on
// the main thread, so every signal is answered before emit returns.
#include <QObject>

class QWidget;

namespace vc {

class MapController;
class SetupCentre;
class Station;
struct CentrePages;

class CentreLink : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    // The main window's Setup button: the centre opens its window.
    void openRequested();
    // The centre's Log button: the main window starts the event browser.
    void logRequested();
    // The settings were saved: the tiles' button strips are shown or hidden.
    void buttonStripsShown(bool shown);
};

// The configuration centre over `window`, a child of it, answering `link` (setup_centre.cpp).
SetupCentre *makeSetupCentre(Station &station, QWidget &window, CentreLink &link, MapController &map,
                             const CentrePages &pages);

}  // namespace vc
