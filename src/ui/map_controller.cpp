/*
 * Drives the floor map panel. It creates one marker panel per entry of defaultMapMarkers and
 * recolours camera and sensor markers when their slot or input reports a change. Markers can be
 * dragged with the left button, and each drop reads every marker's position, stores the positions
 * in the settings list and saves the settings at once. showSteps restores the floor picture, the
 * stored positions and, when enabled, the second-monitor window. dualMonitorToggled moves the one
 * map panel between the video area and that frameless window, which the controller owns.
 */
#include "ui/map_controller.h"

#include <QFileDialog>
#include <QImageReader>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "settings/settings_keys.h"
#include "station/station.h"
#include "camera/camera_slots.h"
#include "map/map_markers.h"
#include "settings/settings_saver.h"
#include "ui/monitors.h"
#include "ui/panel.h"
#include "sensors/sensor_inputs.h"
#include "ui/slot_colours.h"

namespace vc {

MapController::MapController(Station &station, Panel *map, QLabel *floor, QWidget *videoArea, QWidget *mainWindow)
    : QObject(map), station_(station), mapPanel_(map), floorPicture_(floor), videoArea_(videoArea), mainWindow_(mainWindow) {
    buildMarkers();
    CameraSlots &cameras = station_.cameras();
    // Only the first kCameraMarkers slots are connected. The lambda looks the marker up by name on
    // each change, using the index the signal passes.
    for (int n = 0; n < kCameraMarkers; ++n) {
        connect(&cameras.slot(n), &CameraSlot::changed, this,
                [this, &cameras](int i) { cameraMarker(i)->setColor(colours::light(cameras.slot(i).light())); });
    }
    SensorInputs &inputs = station_.sensors();
    // A sensor change updates both the marker's colour and its caption.
    connect(&inputs, &SensorInputs::sensorChanged, this, [this, &inputs](int s) {
        sensorMarker(s)->setColor(colours::sensorLight(inputs.light(s)));
        sensorMarker(s)->setCaption(inputs.caption(s));
    });
}

MapController::~MapController() = default;

Panel *MapController::cameraMarker(int n) const {
    return mapPanel_->findChild<Panel *>(QStringLiteral("P_MapCam%1").arg(n));
}

Panel *MapController::sensorMarker(int s) const {
    return mapPanel_->findChild<Panel *>(QStringLiteral("P_MapSen%1").arg(s));
}

void MapController::buildMarkers() {
    for (const MapMarker &m : defaultMapMarkers()) {
        // The kind comes from the name's prefix and the number from what follows its eight
        // characters. P_MapCam3 gives a camera marker captioned Cam 3; any other name is treated
        // as a sensor.
        const bool camera = m.name.startsWith(QLatin1String("P_MapCam"));
        const QString number = m.name.mid(8);
        auto *marker = new Panel(m.name, mapPanel_, (camera ? QStringLiteral("Cam ") : QStringLiteral("Sen ")) + number);
        marker->setGeometry(QRect(m.position, camera ? QSize(41, 16) : QSize(53, 16)));
        marker->setFrameStyle(QFrame::Box | QFrame::Plain);
        marker->setCursor(Qt::PointingHandCursor);
        marker->setColor(camera ? colours::idleLight : colours::sensorGreen);
        marker->setCaptionColor(camera ? QColor(Qt::white) : QColor(0, 0, 0x80));
        QFont f = marker->font();
        f.setPointSize(8);
        marker->setFont(f);
        connect(marker, &Panel::mousePressed, this,
                [this, marker](QMouseEvent *e) { markerPressed(marker, e->position().toPoint()); });
        connect(marker, &Panel::mouseMoved, this, [this, marker](QMouseEvent *e) {
            markerDragged(marker, e->position().toPoint(), e->buttons() & Qt::LeftButton);
        });
        connect(marker, &Panel::mouseReleased, this, [this](QMouseEvent *) { markerReleased(); });
    }
}

// Only the press point inside the marker is kept; every later move is measured from it.
void MapController::markerPressed(Panel *, QPoint pos) { dragStart_ = pos; }

void MapController::markerDragged(Panel *marker, QPoint pos, bool leftHeld) {
    // pos is in the marker's own coordinates, so moving by pos minus the press point keeps the
    // grabbed spot under the cursor. Pressed at (10, 5) and moved to (14, 8), the marker shifts by
    // (4, 3).
    if (leftHeld) marker->move(marker->pos() + pos - dragStart_);
}

void MapController::markerReleased() {
    QList<MapMarker> markers;
    // Positions are read back from the panels themselves, so markers that were never dragged are
    // stored as well.
    for (const MapMarker &m : defaultMapMarkers())
        markers.append({m.name, mapPanel_->findChild<Panel *>(m.name)->pos()});
    SystemSettings &settings = station_.settings();
    storePositions(markers, settings.list());
    // Every release stores and saves the positions, including a click without any move.
    station_.settingsSaver().save(settings);
}

bool MapController::loadFloorPicture(const QString &path) {
    QImageReader reader(path);
    // Auto-transform applies the picture's orientation metadata, so a rotated photo is shown
    // upright.
    reader.setAutoTransform(true);
    const QImage picture = reader.read();
    // A file that cannot be read leaves the current picture in place and reports false.
    if (picture.isNull()) return false;
    floorPicture_->setPixmap(QPixmap::fromImage(picture));
    return true;
}

void MapController::showSteps() {
    const SystemSettings &settings = station_.settings();
    // A missing default picture leaves the markers on the black panel.
    loadFloorPicture(floorPicturePath(settings.list(), station_.folders().profile()));
    QList<MapMarker> markers = defaultMapMarkers();
    applyStoredPositions(markers, settings.list());
    for (const MapMarker &m : markers) mapPanel_->findChild<Panel *>(m.name)->move(m.position);
    // Dual mode is restored only when at least two monitors are present and the stored setting is
    // on; otherwise the map stays in the video area.
    if (monitorRects().size() >= 2 && settings.get(keys::DualMonitor)) dualMonitorToggled(true);
}

void MapController::returnToVideoArea() {
    mapPanel_->hide();
    // The panel is hidden first and is not shown again here. It is reparented and resized only
    // when it is not already in the video area.
    if (mapPanel_->parentWidget() != videoArea_) {
        mapPanel_->setParent(videoArea_);
        mapPanel_->setGeometry(videoArea_->rect());
    }
}

bool MapController::isOnSecondMonitor() const { return formMap_ && mapPanel_->parentWidget() == formMap_.get(); }

bool MapController::dualMonitorToggled(bool checked, QString *report) {
    const QList<QRect> monitors = monitorRects();
    if (!checked) {
        returnToVideoArea();
        return false;
    }
    // Ticking the box with fewer than two monitors puts the map back and returns false, so the box
    // becomes unticked; the report is still filled in for its label.
    if (monitors.size() < 2) {
        returnToVideoArea();
        if (report) *report = monitorReport(station_.texts(), monitors);
        return false;
    }
    if (report) *report = monitorReport(station_.texts(), monitors);
    // The window is created on first use and kept for later toggles. It has no parent and is owned
    // by the unique_ptr.
    if (!formMap_) {
        formMap_ = std::make_unique<QWidget>(nullptr, Qt::Window | Qt::FramelessWindowHint);
        formMap_->setObjectName(QStringLiteral("FormMap"));
        formMap_->setWindowTitle(QStringLiteral("Vigilcore - Map"));
        QPalette pal = formMap_->palette();
        pal.setColor(QPalette::Window, Qt::black);
        formMap_->setPalette(pal);
        formMap_->setAutoFillBackground(true);
    }
    // The second monitor is taken to stand right of the first, top-aligned.
    formMap_->setGeometry(monitors[0].width(), 0, monitors[1].width(), monitors[1].height());
    formMap_->show();
    // Reparenting hides a widget, hence the explicit show after sizing the panel to the window.
    mapPanel_->setParent(formMap_.get());
    mapPanel_->setGeometry(formMap_->rect());
    mapPanel_->show();
    return true;
}

QString MapController::chooseFloorPicture() {
    const QString path = QFileDialog::getOpenFileName(mainWindow_, QString(), QString(),
                                                      QStringLiteral("Pictures (*.jpg *.jpeg *.png *.bmp *.gif)"));
    // Cancelling gives an empty path and leaves the map unchanged. A chosen file that cannot be
    // read still returns its path.
    if (!path.isEmpty()) loadFloorPicture(path);
    return path;
}

}  // namespace vc
