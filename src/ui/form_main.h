#pragma once
// The main window: frameless, the video area with the sixteen camera tiles on the left, the
// side panel on the right. A thin view over the station core: it shows the core's state
// and forwards the operator's clicks.
#include <QPoint>
#include <QRect>
#include <QWidget>
#include <array>

#include "ui/centre_pages.h"

class QLabel;
class QSystemTrayIcon;
class QTabWidget;
class QToolButton;

namespace vc {

class CentreLink;
class LogView;
class MapController;
class Panel;
class SetupCentre;
class Station;
class TabSheet;

class MainWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSlots = 16;
    explicit MainWindow(Station &station);
    ~MainWindow() override;

    // The core's start-up sequence, then the window's own steps: captions, geometry, the
    // on-screen buttons and the view to restore.
    void startUp();
    void showStation();

    // View buttons and window handlers.
    void showGrid(QToolButton *button);
    void showMap();
    void layOutTiles();
    void toggleMaximised();
    void minimiseWindow();
    void exitClicked();
    void trayIconClicked();
    void openSetup();
    void showLog();
    // Shows or hides the on-screen button strips of all tiles (the settings' CB_NoOsb).
    void showButtonStrips(bool shown);

    // Controls by their names, for the subsystems' views and the tests.
    Panel *tile(int n) const { return tiles_[n].tile; }
    Panel *led(int n) const { return tiles_[n].led; }
    Panel *buttonStrip(int n) const { return tiles_[n].osb; }
    QLabel *title(int n) const { return tiles_[n].title; }
    QToolButton *viewButton(int tiles) const;
    QToolButton *pressedViewButton() const;
    Panel *videoArea() const { return videoArea_; }
    Panel *sidePanel() const { return sidePanel_; }
    Panel *mapPanel() const { return mapPanel_; }
    LogView *logView() const { return logView_; }
    QTabWidget *pages() const { return pageTabs; }
    QSystemTrayIcon *trayIcon() const { return trayIcon_; }
    bool isMaximised() const { return maximizeTag_ == 1; }
    MapController &map() const { return *map_; }
    SetupCentre &centre() const { return *centre_; }
    Panel *recButton(int n) const { return tiles_[n].rec; }
    Panel *armButton(int n) const { return tiles_[n].arm; }
    Panel *ftpButton(int n) const { return tiles_[n].ftp; }

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;

private:
    struct Tile {
        Panel *tile = nullptr;
        QWidget *video = nullptr;
        QWidget *titleBar = nullptr;
        Panel *led = nullptr;
        QLabel *title = nullptr;
        Panel *osb = nullptr;
        Panel *ftp = nullptr;
        Panel *rec = nullptr;
        Panel *arm = nullptr;
    };
    void buildVideoArea();
    void buildSidePanel();
    void buildPages();
    void layoutTile(Tile &t);
    void paintSlot(int n);
    void pressViewButton(QToolButton *button);
    void rememberGeometry();
    QToolButton *makeSideButton(const QString &name, QWidget *parent, QRect geometry, int glyph);

    Station &station_;
    Panel *videoArea_ = nullptr;
    Panel *sidePanel_ = nullptr;
    Panel *mapPanel_ = nullptr;
    QLabel *floorPicture_ = nullptr;
    QTabWidget *pageTabs = nullptr;
    LogView *logView_ = nullptr;
    QSystemTrayIcon *trayIcon_ = nullptr;
    std::array<Tile, kSlots> tiles_;
    std::array<QToolButton *, 4> viewButtons_{};  // SB_0, SB_4, SB_9, SB_16
    QLabel *resizeGrip_ = nullptr;
    MapController *map_ = nullptr;
    SetupCentre *centre_ = nullptr;
    CentreLink *centreLink_ = nullptr;
    CentrePages pages_;

    int maximizeTag_ = 0;
    QRect boundsBeforeMaximise_;
    QPoint dragStart_;
};

}  // namespace vc
