#pragma once
// Home Assistant MQTT discovery: retained config messages under
// "<discovery prefix>/<component>/<node id>/<object id>/config" that make each camera a
// motion binary sensor, an armed switch, a recording switch and a camera entity fed by its
// still topic, each connected sensor a binary sensor, all of them parts of one device: the
// station, with its version. Every entity follows the station's status topic for its
// availability.
#include <QString>
#include <QVector>

#include "integration/mqtt_message.h"

namespace vc {

struct DiscoveryStation {
    QString nodeId;           // topic-safe, unique per station on the broker (the client id)
    QString name;             // the device's name in Home Assistant
    QString version;          // the station's version
    QString prefix;           // the station's topic prefix
    QString discoveryPrefix;  // "homeassistant" unless set otherwise
};

QVector<MqttMessage> cameraDiscovery(const DiscoveryStation &station, int camera, const QString &title);
QVector<MqttMessage> sensorDiscovery(const DiscoveryStation &station, int sensor, const QString &title);

}  // namespace vc
