#pragma once
// How many alarms each camera and each sensor raised since the daily report last read and
// reset the counts; they count the alarm pipeline's start events.
#include <array>

#include "alarm/alarm_event.h"

namespace vc {

class AlarmCounters {
public:
    void count(const AlarmEvent &event);
    std::array<int, 16> &cameraAlarms() { return cameras_; }
    std::array<int, 8> &sensorAlarms() { return sensors_; }

private:
    std::array<int, 16> cameras_{};
    std::array<int, 8> sensors_{};
};

}  // namespace vc
