/*
 * Connects the station to an MQTT broker and to webhooks. applySettings reopens the MQTT link or
 * reconfigures the webhooks only when their settings changed. handle sends each event's JSON to
 * the webhooks and, with MQTT on, its state and event messages plus any alarm still. When the link
 * comes up, every connected camera and every sensor in use is announced; announced_ lets a camera
 * that connects later be announced from its changed signal. Broker commands are parsed, run and
 * answered on the result topic, while still reading and snapshot encoding run on the pictures_
 * worker.
 */
#include "integration/integration.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

#include "camera/camera_slots.h"
#include "camera/capture/frame_feed.h"
#include "camera/capture/video_encoder.h"
#include "core/event_sink.h"
#include "core/log_grades.h"
#include "integration/discovery.h"
#include "integration/event_topics.h"
#include "integration/mqtt_client.h"
#include "integration/mqtt_commands.h"
#include "integration/webhook_sender.h"
#include "core/program_folders.h"
#include "remote/command_interpreter.h"
#include "settings/interface_texts.h"

extern "C" {
#include <libavcodec/packet.h>
}

namespace vc {

namespace {

// An alarm still is written on the stills worker just after the alarm: it is read once it
// is there, complete (written under a temporary name and renamed, so present means whole).
QByteArray waitForStill(const QString &file) {
    // Up to 250 tries of 20 ms, about 5 s; if the file never opens, the result is empty and the
    // caller publishes nothing. Only the worker thread waits.
    for (int tries = 0; tries < 250; ++tries) {
        QFile f(file);
        if (f.open(QIODevice::ReadOnly)) return f.readAll();
        QThread::msleep(20);
    }
    return {};
}

// The log line of each note of the MQTT link and of the webhooks, in the order of their enums.
struct NoteLine {
    // Key of the interface text that begins the log line; the note's detail is appended to it.
    const char *key;
    int grade;
};
constexpr NoteLine kMqttNotes[] = {{"log_mqtt_connected", grade::Plain},
                                   {"log_mqtt_lost", grade::Warning},
                                   {"log_mqtt_refused", grade::Error},
                                   {"log_mqtt_dropped", grade::Warning},
                                   {"log_mqtt_unpublishable", grade::Error}};
// The table must have one entry per enumerator up to the last, because the note's int value
// indexes it directly.
static_assert(std::size(kMqttNotes) == size_t(MqttLink::Note::Unpublishable) + 1);
constexpr NoteLine kWebhookNotes[] = {{"log_webhook_failing", grade::Warning},
                                      {"log_webhook_back", grade::Plain},
                                      {"log_webhook_refused", grade::Error},
                                      {"log_webhook_dropped", grade::Warning}};
static_assert(std::size(kWebhookNotes) == size_t(WebhookWorker::Note::Dropped) + 1);

}  // namespace

Integration::Integration(const Seams &seams, CameraSlots &cameras, CommandStation &commands, QObject *parent)
    : QObject(parent),
      settings_(seams.settings),
      texts_(seams.texts),
      events_(seams.events),
      cameras_(cameras),
      commands_(commands),
      mqtt_(std::make_unique<MqttClient>()),
      webhooks_(std::make_unique<WebhookSender>(seams.folders.cache() + QStringLiteral("webhook/"))),
      pictures_(this, "integration:pic") {
    connect(mqtt_.get(), &MqttClient::connectionChanged, this, &Integration::connectionChanged);
    connect(mqtt_.get(), &MqttClient::messageArrived, this, &Integration::command);
    connect(mqtt_.get(), &MqttClient::note, this, [this](MqttLink::Note note, const QString &detail) {
        const NoteLine &line = kMqttNotes[int(note)];
        events_.logLine(texts_.msg(QLatin1String(line.key)) + detail, line.grade);
    });
    connect(webhooks_.get(), &WebhookSender::note, this, [this](WebhookWorker::Note note, const QString &detail) {
        const NoteLine &line = kWebhookNotes[int(note)];
        events_.logLine(texts_.msg(QLatin1String(line.key)) + detail, line.grade);
    });
    for (int n = 0; n < CameraSlots::kCount; ++n)
        connect(&cameras_.slot(n), &CameraSlot::changed, this, [this](int n) {
            // Announces a camera only while connected and only once per connection; announce
            // records it only if it actually published, so a camera not yet connected is tried
            // again at its next change.
            if (mqtt_->isConnected() && !announced_.contains(n)) announce(n);
        });
}

Integration::~Integration() = default;

void Integration::applySettings() {
    const MqttSettings next = readMqttSettings(settings_);
    // MQTT counts as on only when it is enabled and a host is set.
    const bool on = next.enabled && !next.host.isEmpty();
    // A save that changed nothing here leaves the connection alone: no offline/online blink.
    if (!(on == mqttOn_ && next == mqttSettings_)) {
        mqtt_->close();
        // A reopened link must announce again, so the record of announced cameras is cleared.
        announced_.clear();
        mqttSettings_ = next;
        mqttOn_ = on;
        if (mqttOn_) mqtt_->open(next);
    }
    const WebhookSettings hooks = readWebhookSettings(settings_);
    if (!(hooks == webhookSettings_)) {
        webhookSettings_ = hooks;
        webhooks_->configure(hooks);
    }
}

void Integration::handle(const IntegrationEvent &event) {
    // Webhooks get every event even with MQTT off; the station name in the JSON is the MQTT client
    // id.
    webhooks_->send(eventJson(event, mqttSettings_.clientId));
    if (!mqttOn_) return;
    for (const MqttMessage &m : eventMessages(event, mqttSettings_.prefix, mqttSettings_.clientId)) mqtt_->publish(m);
    // An alarm still is published only when the event names a camera, with the picture read from
    // the event's file.
    if (event.kind == IntegrationEvent::Kind::AlarmStill && event.camera >= 0) publishStill(event.camera, event.file);
}

void Integration::connectionChanged(bool up) {
    // A lost link forgets every announcement; a link that comes up announces all cameras and
    // sensors afresh.
    announced_.clear();
    if (!up) return;
    for (int n = 0; n < CameraSlots::kCount; ++n) announce(n);
    announceSensors();
}

void Integration::announce(int n) {
    const CameraSlot &s = cameras_.slot(n);
    // Returns before the camera is recorded, so with discovery off or the camera disconnected it
    // stays unannounced.
    if (!mqttSettings_.discovery || !s.capture().isConnected()) return;
    announced_.insert(n);
    const DiscoveryStation station{mqttSettings_.clientId, QStringLiteral("Vigilcore ") + mqttSettings_.clientId,
                                   QStringLiteral(VIGILCORE_VERSION), mqttSettings_.prefix,
                                   mqttSettings_.discoveryPrefix};
    for (const MqttMessage &m : cameraDiscovery(station, n, cameraName(s, texts_))) mqtt_->publish(m);
    // The states as they are now, so a new subscriber need not wait for a change.
    auto onOff = [](bool on) { return on ? QByteArrayLiteral("ON") : QByteArrayLiteral("OFF"); };
    // Published retained, so the current states reach subscribers without waiting for a change.
    mqtt_->publish({cameraTopic(mqttSettings_.prefix, n, "armed"), onOff(s.armed()), true, 1});
    mqtt_->publish({cameraTopic(mqttSettings_.prefix, n, "recording"), onOff(s.recording()), true, 1});
}

void Integration::announceSensors() {
    if (!mqttSettings_.discovery) return;
    const DiscoveryStation station{mqttSettings_.clientId, QStringLiteral("Vigilcore ") + mqttSettings_.clientId,
                                   QStringLiteral(VIGILCORE_VERSION), mqttSettings_.prefix,
                                   mqttSettings_.discoveryPrefix};
    // Sensors 0 to 7 are checked, and only those in use are announced.
    for (int s = 0; s < 8; ++s)
        if (sensorInUse(settings_, s))
            for (const MqttMessage &m : sensorDiscovery(station, s, sensorTitle(settings_, s))) mqtt_->publish(m);
}

void Integration::command(const QString &topic, const QByteArray &payload) {
    const MqttCommand c = parseMqttCommand(mqttSettings_.prefix, topic, payload);
    switch (c.kind) {
    case MqttCommand::Kind::Invalid:
        events_.logLine(texts_.msg(QStringLiteral("log_mqtt_command_refused")) + topic + QStringLiteral(": ") + c.error,
                    grade::Warning);
        // An invalid command is logged and answered with its parse error.
        reply(topic, false, c.error);
        return;
    case MqttCommand::Kind::Remote: {
        // The broker's user and its ACL are this path's authentication: no code in the text.
        const QString answer = runCommand(c.remoteText, QString(), texts_.msg(QStringLiteral("log_ext_cmd")), commands_);
        // Only the exact reply "INVALID COMMAND!" counts as failure; any other answer is reported
        // as ok.
        reply(topic, answer != QLatin1String("INVALID COMMAND!"), answer);
        return;
    }
    case MqttCommand::Kind::Snapshot:
        publishSnapshot(c.camera, topic);
        return;
    }
}

void Integration::reply(const QString &topic, bool ok, const QString &text) {
    QJsonObject o{{QStringLiteral("topic"), topic}, {QStringLiteral("ok"), ok}};
    // The text goes under "reply" on success and "error" on failure; the result message is not
    // retained.
    o.insert(ok ? QStringLiteral("reply") : QStringLiteral("error"), text);
    mqtt_->publish({resultTopic(mqttSettings_.prefix), QJsonDocument(o).toJson(QJsonDocument::Compact), false, 1});
}

void Integration::publishStill(int camera, const QString &file) {
    // The prefix is captured now, and the still is dropped if the prefix changed while the file
    // was being read.
    const QString prefix = mqttSettings_.prefix;
    pictures_.run([file] { return waitForStill(file); },
                  [this, prefix, camera](const QByteArray &jpeg) {
                      if (!jpeg.isEmpty() && prefix == mqttSettings_.prefix)
                          mqtt_->publish(stillMessage(prefix, camera, jpeg));
                  });
}

void Integration::publishSnapshot(int camera, const QString &topic) {
    CameraSlot &s = cameras_.slot(camera);
    if (!s.capture().isConnected()) {
        reply(topic, false, QStringLiteral("camera not connected"));
        return;
    }
    // The latest frame at the time of the command is copied into a shared pointer the worker
    // lambda owns.
    auto frame = std::make_shared<FrameSnapshot>(s.capture().frames()->latest());
    pictures_.run(
        [frame] {
            // No frame yet gives an empty result, which is answered as "no picture yet".
            if (frame->isNull()) return QByteArray();
            // A JPEG delivered by the camera is used as it is; otherwise the picture is encoded at
            // quality 90.
            if (frame->cameraJpeg)
                return QByteArray(reinterpret_cast<const char *>(frame->cameraJpeg->data), frame->cameraJpeg->size);
            JpegEncoder encoder;
            return encoder.encode(frame->picture.get(), 90);
        },
        [this, camera, topic](const QByteArray &jpeg) {
            if (jpeg.isEmpty()) {
                reply(topic, false, QStringLiteral("no picture yet"));
                return;
            }
            // The snapshot replaces the retained still, as an alarm still does.
            mqtt_->publish(stillMessage(mqttSettings_.prefix, camera, jpeg));
            reply(topic, true, QStringLiteral("snapshot on ") + cameraTopic(mqttSettings_.prefix, camera, "still"));
        });
}

}  // namespace vc
