#pragma once
// Every setting the integration reads, read in one place: the MQTT broker and its topics,
// Home Assistant discovery and the webhooks.
#include <QString>
#include <QStringList>

namespace vc {

class SystemSettings;

struct MqttSettings {
    bool enabled = false;
    QString host;
    int port = 1883;
    bool tls = false;
    QString caFile;  // empty: the system's CA store
    QString user;
    QString password;  // never logged
    QString clientId;
    QString prefix;  // topics start with it; no trailing "/"
    int keepalive = 60;
    bool discovery = true;
    QString discoveryPrefix = QStringLiteral("homeassistant");
    bool operator==(const MqttSettings &) const = default;
};

struct WebhookSettings {
    QStringList urls;  // empty: no webhooks
    QString secret;    // HMAC-SHA256 key of each body; never logged
    int timeoutSeconds = 10;
    bool operator==(const WebhookSettings &) const = default;
};

// The station's name in topics and client ids: the host name with the characters MQTT
// gives a meaning ("/", "+", "#") and white space replaced by "_".
QString topicSafeName(const QString &name);

MqttSettings readMqttSettings(const SystemSettings &settings);
WebhookSettings readWebhookSettings(const SystemSettings &settings);
// Whether sensor s (0..7) is connected, and its name as its box on the Sensor page gives it.
bool sensorInUse(const SystemSettings &settings, int s);
QString sensorTitle(const SystemSettings &settings, int s);

}  // namespace vc

#include <QMetaType>
Q_DECLARE_METATYPE(vc::MqttSettings)
