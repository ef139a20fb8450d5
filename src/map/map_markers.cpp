/*
 * Builds the floor map's marker list at its default grid places, lays places stored in the
 * settings over it, writes places back, picks the floor picture and words the monitor report.
 * applyStoredPositions and storePositions use the same "<name>.left" and "<name>.top" keys, so a
 * list that is stored and then applied comes back unchanged.
 */
#include "map/map_markers.h"

#include <QFile>

#include "settings/interface_texts.h"
#include "settings/settings_keys.h"
#include "settings/value_list.h"

namespace vc {

QList<MapMarker> defaultMapMarkers() {
    QList<MapMarker> out;
    // Cameras go four to a row, 48 apart across and 24 down; camera 5 sits at (13 + 48 * 1, 18 +
    // 24 * 1) = (61, 42).
    for (int n = 0; n < kCameraMarkers; ++n)
        out.append({QStringLiteral("P_MapCam%1").arg(n), QPoint(13 + 48 * (n % 4), 18 + 24 * (n / 4))});
    // Sensors go four to a row, 54 apart across; sensor 6 sits at (215 + 54 * 2, 22 + 24 * 1) =
    // (323, 46).
    for (int s = 0; s < kSensorMarkers; ++s)
        out.append({QStringLiteral("P_MapSen%1").arg(s), QPoint(215 + 54 * (s % 4), 22 + 24 * (s / 4))});
    return out;
}

void applyStoredPositions(QList<MapMarker> &markers, const ValueList &system) {
    for (MapMarker &m : markers) {
        bool ok = false;
        // Each coordinate is read on its own: a missing or non-numeric value fails the conversion,
        // so that axis keeps its current place while the other may still change.
        const int left = system.value(m.name + QStringLiteral(".left")).toInt(&ok);
        if (ok) m.position.setX(left);
        const int top = system.value(m.name + QStringLiteral(".top")).toInt(&ok);
        if (ok) m.position.setY(top);
    }
}

void storePositions(const QList<MapMarker> &markers, ValueList &system) {
    for (const MapMarker &m : markers) {
        system.setValue(m.name + QStringLiteral(".left"), QString::number(m.position.x()));
        system.setValue(m.name + QStringLiteral(".top"), QString::number(m.position.y()));
    }
}

QString floorPicturePath(const ValueList &system, const QString &profileFolder) {
    const QString chosen = system.value(keys::MapPicture.name());
    // A chosen file that no longer exists falls back to the profile picture, whose name is
    // appended with no separator, so profileFolder must already end in one.
    if (!chosen.isEmpty() && QFile::exists(chosen)) return chosen;
    return profileFolder + QStringLiteral("FloorMap.jpg");
}

QString monitorReport(const InterfaceTexts &texts, const QList<QRect> &monitors) {
    // With zero or one monitor the report is one message; with more, only the first two are
    // described, each as width x height, such as "1920x1080".
    if (monitors.size() < 2) return texts.msg(QStringLiteral("msg_one_monitor"));
    auto size = [](const QRect &r) { return QStringLiteral("%1x%2").arg(r.width()).arg(r.height()); };
    return texts.msg(QStringLiteral("msg_monitor1")) + size(monitors[0]) + QStringLiteral(", ") +
           texts.msg(QStringLiteral("msg_monitor1_usage")) + u'\n' + texts.msg(QStringLiteral("msg_monitor2")) +
           size(monitors[1]) + QStringLiteral(", ") + texts.msg(QStringLiteral("msg_monitor2_usage"));
}

}  // namespace vc
