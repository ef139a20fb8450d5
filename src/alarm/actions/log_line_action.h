#pragma once
// The alarm's line in the log and, for a sensor, its Sensor row: a camera's motion logs
// "motion detected" as its episode starts; a sensor logs its trip with its row, and its
// return to normal.
#include "alarm/actions/alarm_action.h"

namespace vc {

class LogLineAction : public AlarmAction {
public:
    using AlarmAction::AlarmAction;
    void run(AlarmEvent &event) override;
};

}  // namespace vc
