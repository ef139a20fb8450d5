#pragma once
// The station's integration with the outside world: its events published to an MQTT broker
// (with Home Assistant discovery) and POSTed to webhooks, and commands taken from the broker. The events come as
// IntegrationEvents (from StationEvents); commands run through the remote command
// interpreter on the station's CommandStation, and are answered on "<prefix>/result".
#include <QObject>
#include <QSet>
#include <memory>

#include "integration/integration_event.h"
#include "integration/integration_settings.h"
#include "platform/serial_worker.h"

namespace vc {

class CameraSlots;
class CommandStation;
class EventSink;
class InterfaceTexts;
class MqttClient;
class ProgramFolders;
class WebhookSender;
class SystemSettings;

class Integration : public QObject {
    Q_OBJECT
public:
    struct Seams {
        const ProgramFolders &folders;  // the webhooks' queue in Cache/webhook/
        const SystemSettings &settings;
        const InterfaceTexts &texts;
        EventSink &events;
    };
    Integration(const Seams &seams, CameraSlots &cameras, CommandStation &commands, QObject *parent = nullptr);
    ~Integration() override;

    // Start-up and after the settings were saved: connects to the broker when MQTT is on
    // (again when its settings changed), disconnects when it is off; the webhooks likewise.
    void applySettings();
    // One event, to every channel that is on.
    void handle(const vc::IntegrationEvent &event);

    MqttClient &mqtt() { return *mqtt_; }
    WebhookSender &webhooks() { return *webhooks_; }
    const MqttSettings &mqttSettings() const { return mqttSettings_; }

private:
    void connectionChanged(bool up);
    void announce(int camera);
    void announceSensors();
    void command(const QString &topic, const QByteArray &payload);
    void reply(const QString &topic, bool ok, const QString &text);
    void publishStill(int camera, const QString &file);
    void publishSnapshot(int camera, const QString &topic);

    const SystemSettings &settings_;
    const InterfaceTexts &texts_;
    EventSink &events_;
    CameraSlots &cameras_;
    CommandStation &commands_;
    MqttSettings mqttSettings_;
    bool mqttOn_ = false;  // on, with a broker to talk to
    WebhookSettings webhookSettings_;
    std::unique_ptr<MqttClient> mqtt_;
    std::unique_ptr<WebhookSender> webhooks_;
    QSet<int> announced_;  // cameras whose discovery went out on this connection
    SerialWorker pictures_;  // last: reads stills, encodes snapshots
};

}  // namespace vc
