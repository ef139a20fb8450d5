#pragma once
// The rules of the sensor settings: the normal-level pairs and the boxes that enable their
// dependent fields. The window applies them to its controls.
#include <QString>
#include <QStringList>

namespace vc {

// The other box of a normal-level pair ("CB_sen3_1" pairs with "CB_sen3_0"), which a click
// sets to the opposite of the clicked one; empty for any other name.
QString pairedLevelBox(const QString &box);

// The controls enabled exactly while `box` is ticked: "CB_SenCam<n>" enables the camera
// choice and the mail and FTP boxes of sensor n, "CB_SenProg<n>" its two command lines.
// Empty for any other box.
QStringList controlsEnabledBy(const QString &box);

// Every box that has dependent controls, in sensor order.
QStringList sensorEnablingBoxes();

}  // namespace vc
