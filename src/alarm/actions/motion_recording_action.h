#pragma once
// A camera's motion recording (`CB_motion_rec`): the episode records its camera, also when
// recording is switched on during the episode (from the next motion); the episode's end
// stops that recording alone (the operator's goes on) and follows its last part to the
// hand-over.
#include "alarm/actions/alarm_action.h"

namespace vc {

class MotionRecordingAction : public AlarmAction {
public:
    using AlarmAction::AlarmAction;
    void run(AlarmEvent &event) override;
};

}  // namespace vc
