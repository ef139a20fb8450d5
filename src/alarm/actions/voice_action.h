#pragma once
// The voice alert of the camera or sensor (`cam<n>.wav`, `Sen<n>.wav`); an alert that
// cannot be started says so in the log.
#include "alarm/actions/alarm_action.h"

namespace vc {

class VoiceAction : public AlarmAction {
public:
    using AlarmAction::AlarmAction;
    void run(AlarmEvent &event) override;
};

}  // namespace vc
