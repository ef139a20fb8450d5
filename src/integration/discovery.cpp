/*
 * Builds retained discovery config messages for an MQTT discovery consumer. config adds the fields
 * every entity shares, including the availability topic and the device block from device, and
 * derives the config topic. onOffState and onOffSwitch supply the state and command parts.
 * cameraDiscovery yields four entities per camera, and sensorDiscovery yields one per sensor.
 */
#include "integration/discovery.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "integration/event_topics.h"

namespace vc {

namespace {

QJsonObject device(const DiscoveryStation &s) {
    // The identifier is built from nodeId, so every entity of one station is grouped under the
    // same device.
    return {{QStringLiteral("identifiers"), QJsonArray{QStringLiteral("vigilcore_") + s.nodeId}},
            {QStringLiteral("name"), s.name},
            {QStringLiteral("manufacturer"), QStringLiteral("Vigilcore")},
            {QStringLiteral("model"), QStringLiteral("Vigilcore station")},
            {QStringLiteral("sw_version"), s.version}};
}

MqttMessage config(const DiscoveryStation &s, const char *component, const QString &objectId, QJsonObject body,
                   const QString &name) {
    body.insert(QStringLiteral("name"), name);
    // Node id "st1" and object id "camera2_armed" give the unique id "st1_camera2_armed", which is
    // unique on a broker as long as node ids are.
    body.insert(QStringLiteral("unique_id"), s.nodeId + u'_' + objectId);
    body.insert(QStringLiteral("availability_topic"), statusTopic(s.prefix));
    body.insert(QStringLiteral("payload_available"), QStringLiteral("online"));
    body.insert(QStringLiteral("payload_not_available"), QStringLiteral("offline"));
    body.insert(QStringLiteral("device"), device(s));
    // With discovery prefix "homeassistant", component "switch", node "st1" and object
    // "camera2_armed", the topic is "homeassistant/switch/st1/camera2_armed/config".
    const QString topic = s.discoveryPrefix + u'/' + QLatin1String(component) + u'/' + s.nodeId + u'/' + objectId +
                          QStringLiteral("/config");
    // The body is written as compact JSON, and the message is flagged retained so a consumer that
    // subscribes later still finds the config.
    return {topic, QJsonDocument(body).toJson(QJsonDocument::Compact), true, 1};
}

QJsonObject onOffState(const QString &stateTopic) {
    return {{QStringLiteral("state_topic"), stateTopic},
            {QStringLiteral("payload_on"), QStringLiteral("ON")},
            {QStringLiteral("payload_off"), QStringLiteral("OFF")}};
}

QJsonObject onOffSwitch(const QString &stateTopic, const QString &commandTopic) {
    QJsonObject o = onOffState(stateTopic);
    // The switch adds the topic to which ON and OFF commands are sent, alongside the state topic
    // it reads.
    o.insert(QStringLiteral("command_topic"), commandTopic);
    o.insert(QStringLiteral("state_on"), QStringLiteral("ON"));
    o.insert(QStringLiteral("state_off"), QStringLiteral("OFF"));
    return o;
}

}  // namespace

QVector<MqttMessage> cameraDiscovery(const DiscoveryStation &s, int n, const QString &title) {
    const QString id = QStringLiteral("camera%1").arg(n);
    // Commands for camera n go under "<prefix>/set/camera/<n>", followed by "/armed" or
    // "/recording".
    const QString set = commandTopicRoot(s.prefix) + QStringLiteral("/camera/") + QString::number(n);
    QJsonObject motion = onOffState(cameraTopic(s.prefix, n, "motion"));
    motion.insert(QStringLiteral("device_class"), QStringLiteral("motion"));
    return {
        config(s, "binary_sensor", id + QStringLiteral("_motion"), motion, title + QStringLiteral(" motion")),
        config(s, "switch", id + QStringLiteral("_armed"),
               onOffSwitch(cameraTopic(s.prefix, n, "armed"), set + QStringLiteral("/armed")),
               title + QStringLiteral(" armed")),
        config(s, "switch", id + QStringLiteral("_recording"),
               onOffSwitch(cameraTopic(s.prefix, n, "recording"), set + QStringLiteral("/recording")),
               title + QStringLiteral(" recording")),
        config(s, "camera", id, {{QStringLiteral("topic"), cameraTopic(s.prefix, n, "still")}}, title),
    };
}

QVector<MqttMessage> sensorDiscovery(const DiscoveryStation &s, int sensor, const QString &title) {
    return {config(s, "binary_sensor", QStringLiteral("sensor%1").arg(sensor), onOffState(sensorTopic(s.prefix, sensor)),
                   title)};
}

}  // namespace vc
