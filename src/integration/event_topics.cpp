/*
 * Builds the topic names and payloads for the station's events. eventMessages maps an event kind
 * to at most one state message, built with the topic helpers, and always ends with the event's
 * JSON from eventJson on the events topic. stillMessage carries an alarm picture on the camera's
 * still topic, and kindName supplies the text stored under "kind".
 */
#include "integration/event_topics.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace vc {

QString kindName(IntegrationEvent::Kind kind) {
    using K = IntegrationEvent::Kind;
    switch (kind) {
    case K::MotionStart: return QStringLiteral("motion_start");
    case K::MotionEnd: return QStringLiteral("motion_end");
    case K::Armed: return QStringLiteral("armed");
    case K::Disarmed: return QStringLiteral("disarmed");
    case K::RecordingStart: return QStringLiteral("recording_start");
    case K::RecordingStop: return QStringLiteral("recording_stop");
    case K::SignalLost: return QStringLiteral("signal_lost");
    case K::SignalBack: return QStringLiteral("signal_back");
    case K::AlarmStill: return QStringLiteral("alarm_still");
    case K::SensorTriggered: return QStringLiteral("sensor_triggered");
    case K::SensorNormal: return QStringLiteral("sensor_normal");
    case K::StorageLow: return QStringLiteral("storage_low");
    }
    // Reached only for a value outside the listed enumerators, since every listed case returns.
    return QStringLiteral("unknown");
}

QString cameraTopic(const QString &prefix, int camera, const char *what) {
    // Prefix "vc", camera 3 and "motion" give "vc/camera/3/motion".
    return prefix + QStringLiteral("/camera/") + QString::number(camera) + u'/' + QLatin1String(what);
}

QString sensorTopic(const QString &prefix, int sensor) {
    return prefix + QStringLiteral("/sensor/") + QString::number(sensor) + QStringLiteral("/state");
}

QString statusTopic(const QString &prefix) { return prefix + QStringLiteral("/status"); }
QString eventsTopic(const QString &prefix) { return prefix + QStringLiteral("/events"); }
QString commandTopicRoot(const QString &prefix) { return prefix + QStringLiteral("/set"); }
QString resultTopic(const QString &prefix) { return prefix + QStringLiteral("/result"); }

QByteArray eventJson(const IntegrationEvent &event, const QString &station) {
    QJsonObject o;
    // Converted to a fixed offset equal to its own current offset, so the ISO text ends with that
    // offset, for example "+02:00", instead of having none.
    o.insert(QStringLiteral("time"), event.when.toOffsetFromUtc(event.when.offsetFromUtc()).toString(Qt::ISODateWithMs));
    o.insert(QStringLiteral("kind"), kindName(event.kind));
    o.insert(QStringLiteral("station"), station);
    // A negative camera or sensor number means the event has none, and the key is left out.
    if (event.camera >= 0) o.insert(QStringLiteral("camera"), event.camera);
    if (event.sensor >= 0) o.insert(QStringLiteral("sensor"), event.sensor);
    if (!event.title.isEmpty()) o.insert(QStringLiteral("title"), event.title);
    if (!event.file.isEmpty()) {
        // Both the bare file name and the full path are sent.
        o.insert(QStringLiteral("file"), QFileInfo(event.file).fileName());
        o.insert(QStringLiteral("path"), event.file);
    }
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

namespace {

QByteArray onOff(bool on) { return on ? QByteArrayLiteral("ON") : QByteArrayLiteral("OFF"); }

}  // namespace

QVector<MqttMessage> eventMessages(const IntegrationEvent &event, const QString &prefix, const QString &station) {
    using K = IntegrationEvent::Kind;
    QVector<MqttMessage> out;
    // State messages are retained, so a new subscriber gets the current state at once.
    auto state = [&](const QString &topic, const QByteArray &payload) { out.append({topic, payload, true, 1}); };
    // Used only by the camera kinds; the sensor kinds use event.sensor.
    const int n = event.camera;
    switch (event.kind) {
    case K::MotionStart:
    case K::MotionEnd: state(cameraTopic(prefix, n, "motion"), onOff(event.kind == K::MotionStart)); break;
    case K::Armed:
    case K::Disarmed: state(cameraTopic(prefix, n, "armed"), onOff(event.kind == K::Armed)); break;
    case K::RecordingStart:
    case K::RecordingStop: state(cameraTopic(prefix, n, "recording"), onOff(event.kind == K::RecordingStart)); break;
    case K::SignalLost:
    case K::SignalBack:
        // The signal state is "lost" or "ok" rather than ON and OFF.
        state(cameraTopic(prefix, n, "signal"), event.kind == K::SignalLost ? QByteArrayLiteral("lost") : QByteArrayLiteral("ok"));
        break;
    case K::SensorTriggered:
    case K::SensorNormal: state(sensorTopic(prefix, event.sensor), onOff(event.kind == K::SensorTriggered)); break;
    // Sent only as "ON" and not retained; nothing here ever sends it as off.
    case K::StorageLow: out.append({prefix + QStringLiteral("/storage/low"), QByteArrayLiteral("ON"), false, 1}); break;
    // No state message here; the picture goes out separately through stillMessage.
    case K::AlarmStill: break;
    }
    // Not retained, so a new subscriber is not handed an old event.
    out.append({eventsTopic(prefix), eventJson(event, station), false, 1});
    return out;
}

MqttMessage stillMessage(const QString &prefix, int camera, const QByteArray &jpeg) {
    return {cameraTopic(prefix, camera, "still"), jpeg, true, 1};
}

}  // namespace vc
