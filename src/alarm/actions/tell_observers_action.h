#pragma once
// The pipeline's last action: the event goes to the rooms that observe alarms (MQTT,
// webhooks), for camera and sensor alarms alike.
#include "alarm/actions/alarm_action.h"

namespace vc {

class TellObserversAction : public AlarmAction {
public:
    using AlarmAction::AlarmAction;
    void run(AlarmEvent &event) override;
};

}  // namespace vc
