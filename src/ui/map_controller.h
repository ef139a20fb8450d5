#pragma once
// The floor map: the picture, the 24 draggable markers and the second-monitor mode. Marker
// places are written to the settings and saved at every drop.
#include <QObject>
#include <QPoint>
#include <QString>
#include <memory>

class QLabel;
class QWidget;

namespace vc {

class Panel;
class Station;

class MapController : public QObject {
    Q_OBJECT
public:
    MapController(Station &station, Panel *map, QLabel *floor, QWidget *videoArea, QWidget *mainWindow);
    ~MapController() override;

    Panel *cameraMarker(int n) const;
    Panel *sensorMarker(int s) const;

    // Window-show steps: the floor picture, the stored marker places, dual mode.
    void showSteps();
    bool loadFloorPicture(const QString &path);

    // The General page's "Use dual monitor" box. Returns whether the box stays ticked and
    // gives the monitor report for its label.
    bool dualMonitorToggled(bool checked, QString *report = nullptr);
    // The General page's "Browse" button: the chosen picture's path (empty when cancelled),
    // already shown on the map.
    QString chooseFloorPicture();
    QWidget *mapWindow() const { return formMap_.get(); }
    bool isOnSecondMonitor() const;

    // Drag handlers shared by all markers.
    void markerPressed(Panel *marker, QPoint pos);
    void markerDragged(Panel *marker, QPoint pos, bool leftHeld);
    void markerReleased();

private:
    void buildMarkers();
    void returnToVideoArea();

    Station &station_;
    Panel *mapPanel_;
    QLabel *floorPicture_;
    QWidget *videoArea_;
    QWidget *mainWindow_;
    std::unique_ptr<QWidget> formMap_;
    QPoint dragStart_;
};

}  // namespace vc
