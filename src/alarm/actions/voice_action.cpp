/*
 * Plays the voice alert at an alarm's start when voice is switched on for its kind; a play result
 * of -1 logs a warning for a camera and a minor line for a sensor.
 */
#include "alarm/actions/voice_action.h"

#include "alarm/alarm_settings.h"
#include "alarm/voice_alert.h"
#include "core/event_sink.h"
#include "settings/interface_texts.h"

namespace vc {

void VoiceAction::run(AlarmEvent &event) {
    if (!event.starts()) return;
    const QString number = QString::number(event.number);
    const auto msg = [this](const char *key) { return c_.texts.msg(QLatin1String(key)); };
    if (event.fromCamera()) {
        if (c_.settings.motionVoice() && c_.voice.play(event.number, AlertKind::CAMERA) == -1)
            c_.events.logLine(msg("msg_snd_err1") + number + msg("msg_snd_err2"), grade::Warning);
    } else if (c_.settings.sensorVoice() && c_.voice.play(event.number, AlertKind::SENSOR) == -1) {
        // Sensor 2, for example, puts "2.wav" between the two message texts.
        c_.events.logLine(msg("msg_sensor_snd_err1") + number + QStringLiteral(".wav") + msg("msg_sensor_snd_err2"),
                      grade::Minor);
    }
}

}  // namespace vc
