/*
 * Reads the integration's settings into plain value structs and tidies each value on the way: text
 * is trimmed, numbers are bounded, and an empty client id or topic prefix is filled from the host
 * name. The MQTT reader works out the station's topic-safe name once and uses it for both
 * defaults. A discovery flag that was never stored falls back to the settings table's initial
 * state. The webhook reader splits one stored text into its list of URLs.
 */
#include "integration/integration_settings.h"

#include <QRegularExpression>
#include <QSysInfo>

#include "settings/settings_table.h"
#include "settings/system_settings.h"

namespace vc {

// Example: host "cam box/1" gives "cam_box_1". An empty name gives "station", so a default prefix
// or client id never ends in an empty level.
QString topicSafeName(const QString &name) {
    static const QRegularExpression unsafe(QStringLiteral("[/+#\\s]"));
    QString out = name;
    out.replace(unsafe, QStringLiteral("_"));
    return out.isEmpty() ? QStringLiteral("station") : out;
}

namespace {

// A flag never stored (a system.dat older than the key) has the settings table's initial state.
bool flagOrInitial(const SystemSettings &settings, const QString &key) {
    // An empty stored value is read as never stored. Any stored text other than exactly "True"
    // reads as false.
    const QString value = settings.value(key);
    if (!value.isEmpty()) return value == QLatin1String("True");
    const SettingEntry *entry = findSetting(key);
    // A key the settings table does not know reads as false.
    return entry && entry->initial == QLatin1String("True");
}

}  // namespace

MqttSettings readMqttSettings(const SystemSettings &settings) {
    MqttSettings s;
    s.enabled = settings.get(keys::MqttOn);
    s.host = settings.get(keys::MqttHost).trimmed();
    s.port = settings.get(keys::MqttPort);
    s.tls = settings.get(keys::MqttTls);
    s.caFile = settings.get(keys::MqttCaFile).trimmed();
    s.user = settings.get(keys::MqttUser);
    s.password = settings.get(keys::MqttPassword);
    const QString station = topicSafeName(QSysInfo::machineHostName());
    s.clientId = settings.get(keys::MqttClientId).trimmed();
    // An empty or blank client id falls back to the station's name.
    if (s.clientId.isEmpty()) s.clientId = station;
    s.prefix = settings.get(keys::MqttTopicPrefix).trimmed();
    // A trailing "/" would give topics with an empty level ("a//camera/0/motion"), and the
    // wildcards "+" and "#" topics no broker takes.
    while (s.prefix.endsWith(u'/')) s.prefix.chop(1);
    // Only the wildcards are replaced here: white space and inner slashes in an operator's prefix
    // are kept.
    s.prefix.replace(u'+', u'_').replace(u'#', u'_');
    // Example: host "cam box" with no prefix gives "vigilcore/cam_box".
    if (s.prefix.isEmpty()) s.prefix = QStringLiteral("vigilcore/") + station;
    // Out-of-range values are clamped rather than refused: 2 becomes 5 and 7200 becomes 3600.
    s.keepalive = qBound(5, settings.get(keys::MqttKeepAliveSeconds), 3600);
    s.discovery = flagOrInitial(settings, keys::MqttDiscovery.name());
    const QString discoveryPrefix = settings.get(keys::MqttDiscoveryPrefix).trimmed();
    // A blank discovery prefix keeps the struct's default.
    if (!discoveryPrefix.isEmpty()) s.discoveryPrefix = discoveryPrefix;
    return s;
}

WebhookSettings readWebhookSettings(const SystemSettings &settings) {
    WebhookSettings w;
    static const QRegularExpression separators(QStringLiteral("[\\s,;]+"));
    // Example: "a, b;;c " gives three URLs. Runs of separators and trailing ones add no empty
    // entry.
    w.urls = settings.get(keys::WebhookUrls).split(separators, Qt::SkipEmptyParts);
    w.secret = settings.get(keys::WebhookSecret);
    // A stored 0 gives a 1 s timeout.
    w.timeoutSeconds = qBound(1, settings.get(keys::WebhookTimeoutSeconds), 300);
    return w;
}

// The caller keeps s within 0..7, because it indexes the keys directly.
bool sensorInUse(const SystemSettings &settings, int s) { return settings.get(keys::SensorEnabled[s]); }

QString sensorTitle(const SystemSettings &settings, int s) { return settings.get(keys::SensorName[s]); }

}  // namespace vc
