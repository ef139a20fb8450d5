#pragma once
// A sensor's camera (`CB_SenCam<n>`, `CBox_SenCam<n>`): the trip switches its REC on unless
// it records already; the return to normal switches it off, whoever started it, and hands
// the file to the channels the sensor chose (`CB_SenMail<n>`, `CB_SenFTP<n>`) once closed.
// Both REC lines say " <SENSOR>".
#include "alarm/actions/alarm_action.h"

namespace vc {

class SensorRecordingAction : public AlarmAction {
public:
    using AlarmAction::AlarmAction;
    void run(AlarmEvent &event) override;
};

}  // namespace vc
