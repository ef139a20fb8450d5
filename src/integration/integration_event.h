#pragma once
// What the station tells the outside world: one plain record per event, whichever part of
// the station it came from. The MQTT link and the webhooks turn it into their messages; the
// station's signals are turned into it in one place (station_events).
#include <QDateTime>
#include <QString>

namespace vc {

struct IntegrationEvent {
    enum class Kind {
        MotionStart,      // a motion episode of a camera began
        MotionEnd,        // ... and ended
        Armed,
        Disarmed,
        RecordingStart,
        RecordingStop,
        SignalLost,
        SignalBack,
        AlarmStill,       // the still of an alarm is (about to be) on disk: `file`
        SensorTriggered,
        SensorNormal,
        StorageLow,       // the log volume is full and nothing could be freed
    };
    Kind kind = Kind::MotionStart;
    QDateTime when;
    int camera = -1;  // 0..15 for camera events, else -1
    int sensor = -1;  // 0..7 for sensor events, else -1
    QString title;    // the camera's or sensor's name as the operator sees it
    QString file;     // a still or recording the event is about, else empty
};

// The event's kind as it appears in topics and JSON ("motion_start", "sensor_triggered").
QString kindName(IntegrationEvent::Kind kind);

}  // namespace vc

#include <QMetaType>
Q_DECLARE_METATYPE(vc::IntegrationEvent)
