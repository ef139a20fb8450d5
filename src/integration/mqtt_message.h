#pragma once
// One message for the broker, as the station composes it.
#include <QByteArray>
#include <QMetaType>
#include <QString>

namespace vc {

struct MqttMessage {
    QString topic;
    QByteArray payload;
    bool retain = false;  // a state: the broker keeps the last one for newcomers
    int qos = 1;
};

}  // namespace vc

Q_DECLARE_METATYPE(vc::MqttMessage)
