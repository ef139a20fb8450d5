#pragma once
// What a message on "<prefix>/set/..." asks for (docs/INTEGRATION.md lists the topics).
// Switches are turned into the remote command language, so that MQTT, the command port and
// mail commands run through one interpreter; a snapshot is the MQTT link's own.
#include <QByteArray>
#include <QString>

namespace vc {

struct MqttCommand {
    enum class Kind { Invalid, Remote, Snapshot };
    Kind kind = Kind::Invalid;
    QString remoteText;  // Remote: the command text for the interpreter ("CAM_ARM[3];")
    int camera = -1;     // Snapshot: the camera
    QString error;       // Invalid: what is wrong, for the result and the log
};

constexpr int kMaxCommandBytes = 1024;

// `topic` is a topic under the station's prefix; anything else is refused.
MqttCommand parseMqttCommand(const QString &prefix, const QString &topic, const QByteArray &payload);

}  // namespace vc
