#include "integration/mqtt_client.h"

namespace vc {

MqttClient::MqttClient(QObject *parent) : QObject(parent), link_(new MqttLink) {
    qRegisterMetaType<MqttMessage>();
    qRegisterMetaType<MqttSettings>();
    thread_.setObjectName(QStringLiteral("integration:mqtt"));
    link_->moveToThread(&thread_);
    connect(link_, &MqttLink::connectionChanged, this, [this](bool up) {
        connected_ = up;
        emit connectionChanged(up);
    });
    connect(link_, &MqttLink::messageArrived, this, &MqttClient::messageArrived);
    connect(link_, &MqttLink::note, this, &MqttClient::note);
    connect(link_, &MqttLink::pendingChanged, this, &MqttClient::pendingChanged);
    thread_.start();
}

MqttClient::~MqttClient() {
    // The link's last words, then its thread ends (at exit: the one wait for the link).
    QMetaObject::invokeMethod(link_, [link = link_] {
        link->close();
        QThread::currentThread()->quit();
    });
    thread_.wait();
    delete link_;
}

void MqttClient::open(const MqttSettings &settings) {
    QMetaObject::invokeMethod(link_, [link = link_, settings] { link->open(settings); });
}

void MqttClient::close() {
    // Posted like every call: a link busy resolving a host name never holds the caller.
    QMetaObject::invokeMethod(link_, [link = link_] { link->close(); });
    connected_ = false;
}

void MqttClient::publish(const MqttMessage &message) {
    QMetaObject::invokeMethod(link_, [link = link_, message] { link->send(message); });
}

void MqttClient::setQueueLimit(int messages) {
    QMetaObject::invokeMethod(link_, [link = link_, messages] { link->setQueueLimit(messages); });
}

}  // namespace vc
