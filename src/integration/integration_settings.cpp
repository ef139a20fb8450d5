#include "integration/integration_settings.h"

#include <QRegularExpression>
#include <QSysInfo>

#include "settings/settings_table.h"
#include "settings/system_settings.h"

namespace vc {

QString topicSafeName(const QString &name) {
    static const QRegularExpression unsafe(QStringLiteral("[/+#\\s]"));
    QString out = name;
    out.replace(unsafe, QStringLiteral("_"));
    return out.isEmpty() ? QStringLiteral("station") : out;
}

namespace {

// A flag never stored (a system.dat older than the key) has the settings table's initial state.
bool flagOrInitial(const SystemSettings &settings, const QString &key) {
    const QString value = settings.value(key);
    if (!value.isEmpty()) return value == QLatin1String("True");
    const SettingEntry *entry = findSetting(key);
    return entry && entry->initial == QLatin1String("True");
}

}  // namespace

MqttSettings readMqttSettings(const SystemSettings &settings) {
    MqttSettings s;
    s.enabled = settings.flag(QStringLiteral("CB_mqtt"));
    s.host = settings.value(QStringLiteral("E_mqtt_host")).trimmed();
    s.port = settings.number(QStringLiteral("E_mqtt_port"));
    s.tls = settings.flag(QStringLiteral("CB_mqtt_tls"));
    s.caFile = settings.value(QStringLiteral("E_mqtt_cafile")).trimmed();
    s.user = settings.value(QStringLiteral("E_mqtt_user"));
    s.password = settings.value(QStringLiteral("E_mqtt_pass"));
    const QString station = topicSafeName(QSysInfo::machineHostName());
    s.clientId = settings.value(QStringLiteral("E_mqtt_client")).trimmed();
    if (s.clientId.isEmpty()) s.clientId = station;
    s.prefix = settings.value(QStringLiteral("E_mqtt_prefix")).trimmed();
    // A trailing "/" would give topics with an empty level ("a//camera/0/motion"), and the
    // wildcards "+" and "#" topics no broker takes.
    while (s.prefix.endsWith(u'/')) s.prefix.chop(1);
    s.prefix.replace(u'+', u'_').replace(u'#', u'_');
    if (s.prefix.isEmpty()) s.prefix = QStringLiteral("vigilcore/") + station;
    s.keepalive = qBound(5, settings.number(QStringLiteral("E_mqtt_keepalive")), 3600);
    s.discovery = flagOrInitial(settings, QStringLiteral("CB_mqtt_discovery"));
    const QString discoveryPrefix = settings.value(QStringLiteral("E_mqtt_discovery_prefix")).trimmed();
    if (!discoveryPrefix.isEmpty()) s.discoveryPrefix = discoveryPrefix;
    return s;
}

WebhookSettings readWebhookSettings(const SystemSettings &settings) {
    WebhookSettings w;
    static const QRegularExpression separators(QStringLiteral("[\\s,;]+"));
    w.urls = settings.value(QStringLiteral("E_webhook_urls")).split(separators, Qt::SkipEmptyParts);
    w.secret = settings.value(QStringLiteral("E_webhook_pass"));
    w.timeoutSeconds = qBound(1, settings.number(QStringLiteral("E_webhook_timeout")), 300);
    return w;
}

bool sensorInUse(const SystemSettings &settings, int s) { return settings.flag(QStringLiteral("CB_sen%1").arg(s)); }

QString sensorTitle(const SystemSettings &settings, int s) { return settings.value(QStringLiteral("E_sen%1").arg(s)); }

}  // namespace vc
