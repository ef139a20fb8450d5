#pragma once
// A test's own MQTT client (libmosquitto on its library thread): subscribes, collects every
// message it gets in arrival order, and publishes commands.
#include <QByteArray>
#include <QString>
#include <QVector>
#include <mosquitto.h>
#include <mutex>

#include "support/wait.h"

namespace vc::testing {

struct ProbeMessage {
    QString topic;
    QByteArray payload;
    bool retained = false;
};

class MqttProbe {
public:
    // persistentSession: the broker keeps the subscription and the messages for it while
    // the probe is away (a broker restart included).
    MqttProbe(const QString &id, const QString &user, const QString &password, bool persistentSession = false) {
        mosquitto_lib_init();
        mosq_ = mosquitto_new(id.toUtf8().constData(), !persistentSession, this);
        mosquitto_reconnect_delay_set(mosq_, 1, 1, false);
        mosquitto_username_pw_set(mosq_, user.toUtf8().constData(), password.toUtf8().constData());
        mosquitto_connect_callback_set(mosq_, [](mosquitto *, void *self, int rc) {
            auto *p = static_cast<MqttProbe *>(self);
            std::lock_guard lock(p->mutex_);
            p->connackRc_ = rc;
        });
        mosquitto_subscribe_callback_set(mosq_, [](mosquitto *, void *self, int, int, const int *) {
            auto *p = static_cast<MqttProbe *>(self);
            std::lock_guard lock(p->mutex_);
            ++p->subscribed_;
        });
        mosquitto_message_callback_set(mosq_, [](mosquitto *, void *self, const mosquitto_message *m) {
            auto *p = static_cast<MqttProbe *>(self);
            std::lock_guard lock(p->mutex_);
            p->messages_.append({QString::fromUtf8(m->topic),
                                 QByteArray(static_cast<const char *>(m->payload), m->payloadlen), m->retain});
        });
    }
    ~MqttProbe() {
        mosquitto_disconnect(mosq_);
        mosquitto_loop_stop(mosq_, false);
        mosquitto_destroy(mosq_);
    }

    bool connect(quint16 port) {
        if (mosquitto_connect(mosq_, "127.0.0.1", port, 30) != MOSQ_ERR_SUCCESS) return false;
        mosquitto_loop_start(mosq_);
        return waitUntil([this] { return connackRc() == 0; }, 5000);
    }
    int connackRc() {
        std::lock_guard lock(mutex_);
        return connackRc_;
    }
    bool subscribe(const QString &topic) {
        int before;
        {
            std::lock_guard lock(mutex_);
            before = subscribed_;
        }
        mosquitto_subscribe(mosq_, nullptr, topic.toUtf8().constData(), 1);
        return waitUntil([&] {
            std::lock_guard lock(mutex_);
            return subscribed_ > before;
        });
    }
    void publish(const QString &topic, const QByteArray &payload) {
        mosquitto_publish(mosq_, nullptr, topic.toUtf8().constData(), int(payload.size()), payload.constData(), 1, false);
    }
    QVector<ProbeMessage> messages() {
        std::lock_guard lock(mutex_);
        return messages_;
    }
    // The payloads that arrived on `topic`, in order.
    QList<QByteArray> payloads(const QString &topic) {
        QList<QByteArray> out;
        for (const ProbeMessage &m : messages())
            if (m.topic == topic) out << m.payload;
        return out;
    }
    void clear() {
        std::lock_guard lock(mutex_);
        messages_.clear();
    }

private:
    mosquitto *mosq_ = nullptr;
    std::mutex mutex_;
    int connackRc_ = -1;
    int subscribed_ = 0;
    QVector<ProbeMessage> messages_;
};

}  // namespace vc::testing
