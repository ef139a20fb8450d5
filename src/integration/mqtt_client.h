#pragma once
// The main thread's side of the MQTT link: MqttLink runs on the thread "integration:mqtt";
// every call here only posts to it and returns at once.
#include <QObject>
#include <QThread>

#include "integration/integration_settings.h"
#include "integration/mqtt_link.h"
#include "integration/mqtt_message.h"

namespace vc {

class MqttClient : public QObject {
    Q_OBJECT
public:
    explicit MqttClient(QObject *parent = nullptr);
    // Says offline, disconnects and ends the link's thread: the one wait for the link, at
    // exit (at most as long as a host name lookup under way).
    ~MqttClient() override;

    // Connects (again) with these settings; messages queued so far are kept.
    void open(const MqttSettings &settings);
    void close();
    void publish(const MqttMessage &message);
    // Before open: a smaller queue (tests).
    void setQueueLimit(int messages);
    bool isConnected() const { return connected_; }

signals:
    void connectionChanged(bool up);
    void messageArrived(const QString &topic, const QByteArray &payload);
    void note(vc::MqttLink::Note note, const QString &detail);
    void pendingChanged(int pending);

private:
    QThread thread_;
    MqttLink *link_;  // lives on thread_, deleted once it has ended
    bool connected_ = false;
};

}  // namespace vc
