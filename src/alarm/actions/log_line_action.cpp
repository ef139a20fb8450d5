/*
 * Writes the alarm's log lines: a camera's episode start logs at alarm grade with the camera's
 * name; a sensor's trip logs at alarm grade and then adds its Sensor row, and its return to normal
 * logs at notice grade.
 */
#include "alarm/actions/log_line_action.h"

#include "alarm/alarm_settings.h"
#include "camera/camera_slots.h"
#include "core/event_sink.h"
#include "settings/interface_texts.h"

namespace vc {

void LogLineAction::run(AlarmEvent &event) {
    const int n = event.number;
    if (event.fromCamera()) {
        if (event.starts())
            c_.events.logLine(c_.texts.msg(QStringLiteral("log_motion_detected")) + cameraName(c_.cameras.slot(n), c_.texts),
                          grade::Alarm);
        return;
    }
    const QString name = c_.settings.sensorName(n);
    if (event.ends()) {
        c_.events.logLine(name + c_.texts.msg(QStringLiteral("log_sensor_normal")), grade::Notice);
        return;
    }
    // A sensor's Continues phase reaches here and logs nothing; only Start goes on to the trip
    // line.
    if (!event.starts()) return;
    c_.events.logLine(name + c_.texts.msg(QStringLiteral("log_sensor_trigger")), grade::Alarm);
    // The row says which level is normal for the sensor, so what its trip was.
    const QString remark = c_.texts.msg(c_.settings.sensorNormallyHigh(n) ? QStringLiteral("msg_sensor_10")
                                                                           : QStringLiteral("msg_sensor_01"));
    c_.events.logSensor(n, name, remark);
}

}  // namespace vc
