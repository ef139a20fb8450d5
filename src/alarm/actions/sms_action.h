#pragma once
// The SMS of an alarm, when switched on for its kind and a mobile number is set.
#include "alarm/actions/alarm_action.h"

namespace vc {

class SmsAction : public AlarmAction {
public:
    using AlarmAction::AlarmAction;
    void run(AlarmEvent &event) override;
};

}  // namespace vc
