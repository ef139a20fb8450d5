/*
 * Switches the REC of a sensor's chosen camera on at the trip and off at the return to normal,
 * both through the toggle with a " <SENSOR>" note; a sensor whose camera is -1 does nothing.
 */
#include "alarm/actions/sensor_recording_action.h"

#include "alarm/alarm_settings.h"
#include "alarm/recording_hand_over.h"
#include "camera/camera_slots.h"
#include "recording/recording_control.h"

namespace vc {

void SensorRecordingAction::run(AlarmEvent &event) {
    if (!event.fromSensor()) return;
    const int c = c_.settings.sensorCamera(event.number);
    if (c < 0) return;
    CameraSlot &slot = c_.cameras.slot(c);
    if (event.starts() && !slot.recording()) {
        slot.setRecordingNote(QStringLiteral(" <SENSOR>"));
        c_.recording.toggleRecording(c);
    } else if (event.ends() && slot.recording()) {
        // The hand-over is registered before the toggle closes the file, and it uses the sensor's
        // own mail and FTP choices.
        c_.handOver.handOverWhenClosed(c, slot.capture().capFilename(), c_.settings.sensorChannels(event.number));
        slot.setRecordingNote(QStringLiteral(" <SENSOR>"));
        c_.recording.toggleRecording(c);
    }
}

}  // namespace vc
