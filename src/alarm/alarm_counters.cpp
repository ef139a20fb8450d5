/*
 * Counts start events by camera or sensor number; a camera number outside 0 to 15 or a sensor
 * number outside 0 to 7 is ignored.
 */
#include "alarm/alarm_counters.h"

namespace vc {

void AlarmCounters::count(const AlarmEvent &event) {
    if (!event.starts()) return;
    if (event.fromCamera() && event.number >= 0 && event.number < int(cameras_.size())) ++cameras_[event.number];
    if (event.fromSensor() && event.number >= 0 && event.number < int(sensors_.size())) ++sensors_[event.number];
}

}  // namespace vc
