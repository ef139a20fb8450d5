/*
 * Turns a message on the station's command topics into an MqttCommand, and never throws. The topic
 * must lie under the command root and the payload must be at most kMaxCommandBytes. There are then
 * three cases. "command" carries raw interpreter text, checked for UTF-8, control characters and a
 * ";". "camera/<n>/armed" and "camera/<n>/recording" are rewritten into interpreter commands.
 * "camera/<n>/snapshot" becomes a Snapshot. Every refusal is an Invalid whose reason says what was
 * wrong.
 */
#include "integration/mqtt_commands.h"

#include <QStringConverter>
#include <QStringList>

#include "integration/event_topics.h"

namespace vc {

namespace {

// Cameras are numbered 0..15, matching the switch topics' camera level.
constexpr int kCameras = 16;

// An Invalid command carries only its reason: no text, and camera -1.
MqttCommand invalid(const QString &why) { return {MqttCommand::Kind::Invalid, {}, -1, why}; }

// "ON"/"OFF" in any case, white space around allowed; else -1.
int onOff(const QByteArray &payload) {
    // Example: " on\n" becomes "ON" and gives 1. "yes" gives -1.
    const QByteArray p = payload.trimmed().toUpper();
    if (p == "ON") return 1;
    if (p == "OFF") return 0;
    return -1;
}

// A camera number 0..15, "all" for every camera (-2), else -1.
int cameraOf(const QString &text, bool allowAll) {
    // -2 is kept apart from -1, so "all" is never mistaken for an error.
    if (allowAll && text == QLatin1String("all")) return -2;
    bool ok = false;
    const int n = text.toInt(&ok);
    // toInt accepts "+3" and " 3": a camera is named by its digits alone.
    if (!ok || n < 0 || n >= kCameras || text != QString::number(n)) return -1;
    return n;
}

// Example: 3 gives "[3]". -2 gives "[0][1]…[15]", one bracket per camera.
QString chosenCameras(int camera) {
    if (camera >= 0) return u'[' + QString::number(camera) + u']';
    QString all;
    for (int n = 0; n < kCameras; ++n) all += u'[' + QString::number(n) + u']';
    return all;
}

}  // namespace

MqttCommand parseMqttCommand(const QString &prefix, const QString &topic, const QByteArray &payload) {
    // The appended "/" refuses a topic that merely continues the root's last level, and also the
    // root with nothing after it.
    const QString root = commandTopicRoot(prefix) + u'/';
    if (!topic.startsWith(root)) return invalid(QStringLiteral("not a command topic of this station"));
    // The size is checked before any decoding, so an oversized payload is never decoded.
    if (payload.size() > kMaxCommandBytes) return invalid(QStringLiteral("payload too long"));
    // Example: "<root>/camera/3/armed" gives ["camera", "3", "armed"].
    const QStringList path = topic.mid(root.size()).split(u'/');
    if (path.size() == 1 && path[0] == QLatin1String("command")) {
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString text = utf8.decode(payload);
        if (utf8.hasError()) return invalid(QStringLiteral("command text is not UTF-8"));
        // Tab, CR and LF pass, so a script of several lines is accepted. Any other C0 control
        // refuses the whole text.
        for (QChar c : text)
            if (c.unicode() < 0x20 && c != u'\t' && c != u'\r' && c != u'\n')
                return invalid(QStringLiteral("control character in the command text"));
        // Only the presence of a ";" is checked here: the interpreter parses the commands
        // themselves.
        if (!text.contains(u';')) return invalid(QStringLiteral("no command: each command ends with \";\""));
        return {MqttCommand::Kind::Remote, text, -1, {}};
    }
    if (path.size() != 3 || path[0] != QLatin1String("camera")) return invalid(QStringLiteral("unknown command topic"));
    const QString &what = path[2];
    // "all" is allowed only for the switches. "camera/all/snapshot" gets -1 and is refused as no
    // such camera.
    const int camera = cameraOf(path[1], what == QLatin1String("armed") || what == QLatin1String("recording"));
    if (camera == -1) return invalid(QStringLiteral("no such camera: ") + path[1]);
    if (what == QLatin1String("snapshot")) return {MqttCommand::Kind::Snapshot, {}, camera, {}};
    if (what != QLatin1String("armed") && what != QLatin1String("recording"))
        return invalid(QStringLiteral("unknown command topic"));
    const int on = onOff(payload);
    if (on < 0) return invalid(QStringLiteral("payload must be ON or OFF"));
    // Example: camera/all/recording with "OFF" gives "REC_STOP[0]…[15];". camera/3/armed with "on"
    // gives "CAM_ARM[3];".
    const char *word = what == QLatin1String("armed") ? (on ? "CAM_ARM" : "CAM_DISARM") : (on ? "REC_START" : "REC_STOP");
    return {MqttCommand::Kind::Remote, QLatin1String(word) + chosenCameras(camera) + u';', -1, {}};
}

}  // namespace vc
