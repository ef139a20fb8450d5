#pragma once
// The external program of an alarm. A camera's motion starts `E_motion_launch` with the
// camera number and the still's name appended as its settings say; a program told the
// still's name starts once the still is on disk, any other at once. A sensor starts its
// trip program (`E_SenProg<n>`) and, back to normal, its second one (`E_SenProg<n>R`).
// Their outcome is not checked.
#include "alarm/actions/alarm_action.h"

namespace vc {

class ProgramAction : public AlarmAction {
public:
    using AlarmAction::AlarmAction;
    void run(AlarmEvent &event) override;
};

}  // namespace vc
