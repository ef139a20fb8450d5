#include "alarm/actions/motion_recording_action.h"

#include "alarm/alarm_settings.h"
#include "alarm/recording_hand_over.h"
#include "camera/camera_slots.h"
#include "recording/recording_control.h"

namespace vc {

void MotionRecordingAction::run(AlarmEvent &event) {
    if (!event.fromCamera()) return;
    const int n = event.number;
    CameraSlot &s = c_.cameras.slot(n);
    if (event.ends()) {
        // Only a recording this alarm started ends with the episode.
        if (!s.isMotionRecording()) return;
        // The file being written is the last part, even when its creation has not been
        // reported yet.
        c_.handOver.followMotionRecording(n, s.capture().capFilename());
        c_.recording.stopRecording(n);
        s.setRecording(false);
        return;
    }
    if (!c_.settings.motionRecording() || s.recording()) return;
    if (!c_.recording.startRecording(n)) return;
    s.setRecording(true, RecordingKind::Motion);
}

}  // namespace vc
