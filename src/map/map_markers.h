#pragma once
// The floor map's markers: one per camera, one per sensor, placed by the operator. Their
// places persist as "<marker>.left" and "<marker>.top" settings.
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>

namespace vc {

class ValueList;
class InterfaceTexts;

struct MapMarker {
    QString name;  // "P_MapCam3", "P_MapSen0"
    QPoint position;
};

constexpr int kCameraMarkers = 16;
constexpr int kSensorMarkers = 8;

// The 24 markers at their places before any drag: cameras in a 4 x 4 block from (13, 18),
// sensors in a 4 x 2 block from (215, 22).
QList<MapMarker> defaultMapMarkers();
// Places from the settings where they are stored; the rest keep their given places.
void applyStoredPositions(QList<MapMarker> &markers, const ValueList &system);
// Writes every marker's place into the settings.
void storePositions(const QList<MapMarker> &markers, ValueList &system);

// The floor picture: E_MapLoc when it names an existing file, else Profile/FloorMap.jpg.
QString floorPicturePath(const ValueList &system, const QString &profileFolder);

// The monitor report of the General page for a list of monitor rectangles.
QString monitorReport(const InterfaceTexts &texts, const QList<QRect> &monitors);

}  // namespace vc
