#pragma once
// The topics and payloads of the station's events (docs/INTEGRATION.md lists them):
// a state topic per camera or sensor, retained, and one JSON message per event on
// "<prefix>/events".
#include <QByteArray>
#include <QString>
#include <QVector>

#include "integration/integration_event.h"
#include "integration/mqtt_message.h"

namespace vc {

// "<prefix>/camera/<n>/<what>", "<prefix>/sensor/<s>/state" and the like.
QString cameraTopic(const QString &prefix, int camera, const char *what);
QString sensorTopic(const QString &prefix, int sensor);
QString statusTopic(const QString &prefix);
QString eventsTopic(const QString &prefix);
QString commandTopicRoot(const QString &prefix);  // "<prefix>/set"
QString resultTopic(const QString &prefix);

// The event as one JSON object: time (ISO 8601 with offset, milliseconds), kind, station,
// camera or sensor number and title, file name when there is one.
QByteArray eventJson(const IntegrationEvent &event, const QString &station);

// The state messages of an event (none for an alarm still, whose picture the caller reads
// from disk), followed by its JSON on the events topic.
QVector<MqttMessage> eventMessages(const IntegrationEvent &event, const QString &prefix, const QString &station);

// The alarm still's message: the JPEG, retained, so a camera entity shows the last alarm.
MqttMessage stillMessage(const QString &prefix, int camera, const QByteArray &jpeg);

}  // namespace vc
