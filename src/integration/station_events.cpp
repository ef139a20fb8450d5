/*
 * Turns the station's own signals into IntegrationEvents emitted through happened. The sources are
 * camera slot changes, capture signal loss, alarm observers, sensor inputs and log lines. The last
 * armed, recording and motion-episode state of each camera and the last light of each sensor are
 * kept, so only changes become events. The constructor seeds that state from the current one, so
 * the state found at start is never reported. Motion and sensor trips come through the alarm
 * pipeline. sensorChanged adds only the normal state of a sensor just connected.
 */
#include "integration/station_events.h"

#include <QFileInfo>
#include <utility>

#include "alarm/alarm_observers.h"
#include "camera/camera_slots.h"
#include "eventlog/event_log.h"
#include "integration/integration_settings.h"
#include "platform/clock.h"
#include "sensors/sensor_inputs.h"
#include "settings/interface_texts.h"

namespace vc {

StationEvents::StationEvents(const Sources &sources, QObject *parent) : QObject(parent), sources_(sources) {
    qRegisterMetaType<IntegrationEvent>();
    for (int n = 0; n < CameraSlots::kCount; ++n) {
        CameraSlot &s = sources_.cameras.slot(n);
        // Seeding with the current switches means the first changed signal reports only a real
        // change. No episode is assumed running.
        seen_[n] = {s.armed(), s.recording(), false};
        connect(&s, &CameraSlot::changed, this, &StationEvents::cameraChanged);
        // Signal loss and return carry the camera's name and no file.
        connect(&s.capture(), &CaptureControl::signalLost, this, [this, n] { cameraEvent(IntegrationEvent::Kind::SignalLost, n); });
        connect(&s.capture(), &CaptureControl::signalRestored, this,
                [this, n] { cameraEvent(IntegrationEvent::Kind::SignalBack, n); });
    }
    sources_.alarms.add([this](const AlarmEvent &event) { alarmRaised(event); });
    // The lights are stored as int, compared with SensorLight values cast the same way.
    for (int s = 0; s < SensorInputs::kCount; ++s) sensorSeen_[s] = int(sources_.sensors.light(s));
    connect(&sources_.sensors, &SensorInputs::sensorChanged, this, &StationEvents::sensorChanged);
    // The storage manager says a full volume once per episode of it.
    connect(&sources_.log, &EventLog::lineLogged, this, [this](const LogLine &line) {
        // A log line counts as a full volume when it starts with the interface text of
        // msg_log_full. StorageLow carries no camera or sensor, so both stay -1.
        if (!line.text.startsWith(sources_.texts.msg(QStringLiteral("msg_log_full")))) return;
        IntegrationEvent e;
        e.kind = IntegrationEvent::Kind::StorageLow;
        e.when = Clock::now();
        emit happened(e);
    });
}

// Every camera event is stamped with Clock::now() and the name the operator sees for that camera.
void StationEvents::cameraEvent(IntegrationEvent::Kind kind, int n, const QString &file) {
    IntegrationEvent e;
    e.kind = kind;
    e.when = Clock::now();
    e.camera = n;
    e.title = cameraName(sources_.cameras.slot(n), sources_.texts);
    e.file = file;
    emit happened(e);
}

void StationEvents::cameraChanged(int n) {
    using K = IntegrationEvent::Kind;
    const CameraSlot &s = sources_.cameras.slot(n);
    CameraSeen &seen = seen_[n];
    // One changed signal may carry both switches. Arming is then reported before recording.
    if (s.armed() != seen.armed) {
        seen.armed = s.armed();
        cameraEvent(seen.armed ? K::Armed : K::Disarmed, n);
    }
    if (s.recording() != seen.recording) {
        seen.recording = s.recording();
        // Only a start names the capture file. A stop has an empty file.
        cameraEvent(seen.recording ? K::RecordingStart : K::RecordingStop, n,
                    seen.recording ? s.capture().capFilename() : QString());
    }
}

void StationEvents::alarmRaised(const AlarmEvent &event) {
    using K = IntegrationEvent::Kind;
    // Only starts and ends become events. Continuing phases are dropped.
    if (event.phase == AlarmEvent::Phase::Continues) return;
    if (event.fromSensor()) {
        // Recording the light here makes the matching sensorChanged that follows find no change.
        sensorSeen_[event.number] = int(event.starts() ? SensorLight::Triggered : SensorLight::Normal);
        IntegrationEvent e;
        e.kind = event.starts() ? K::SensorTriggered : K::SensorNormal;
        e.when = Clock::now();
        e.sensor = event.number;
        e.title = sensorTitle(sources_.settings, event.number);
        emit happened(e);
        return;
    }
    const int n = event.number;
    // Disarming ends a camera's episode whether or not one ran: only a running one is told.
    if (std::exchange(seen_[n].episode, event.starts()) == event.starts()) return;
    if (event.ends()) {
        cameraEvent(K::MotionEnd, n);
        return;
    }
    // With no still, MotionStart carries an empty file.
    const QString still = event.still ? event.still->frame : QString();
    cameraEvent(K::MotionStart, n, still);
    // The still goes out once it is on disk: its picture is written on the stills worker.
    if (event.still)
        event.still->whenWritten.push_back([this, n, still] {
            // Runs when the stills worker reports the picture written. A picture that is not on
            // disk by then yields no AlarmStill.
            if (QFileInfo::exists(still)) cameraEvent(K::AlarmStill, n, still);
        });
}

void StationEvents::sensorChanged(int s) {
    const SensorLight light = sources_.sensors.light(s);
    if (int(light) == sensorSeen_[s]) return;
    // firstState: the sensor was not connected until now.
    const bool firstState = sensorSeen_[s] == int(SensorLight::NotConnected);
    sensorSeen_[s] = int(light);
    // A trip and its return come through the alarm pipeline; here only the normal state of
    // a sensor that has just been connected.
    if (light != SensorLight::Normal || !firstState) return;
    IntegrationEvent e;
    e.kind = IntegrationEvent::Kind::SensorNormal;
    e.when = Clock::now();
    e.sensor = s;
    e.title = sensorTitle(sources_.settings, s);
    emit happened(e);
}

}  // namespace vc
