#include "integration/station_events.h"

#include "alarm/arming_control.h"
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
        seen_[n] = {s.armed(), s.recording(), false};
        connect(&s, &CameraSlot::changed, this, &StationEvents::cameraChanged);
        // After the alarm's own handlers (connected earlier): the episode has ended by then.
        connect(&s.T_R, &QTimer::timeout, this, [this, n] { checkEpisodeEnd(n); });
        connect(&s.V, &CaptureControl::signalLost, this, [this, n] { cameraEvent(IntegrationEvent::Kind::SignalLost, n); });
        connect(&s.V, &CaptureControl::signalRestored, this,
                [this, n] { cameraEvent(IntegrationEvent::Kind::SignalBack, n); });
    }
    connect(&sources_.arming, &ArmingControl::disarmed, this, &StationEvents::checkEpisodeEnd);
    auto alarm = sources_.arming.MotionAlarm;
    sources_.arming.MotionAlarm = [this, alarm](int n) {
        inAlarm_ = true;
        alarmStill_.clear();
        if (alarm) alarm(n);
        inAlarm_ = false;
        afterMotionAlarm(n);
    };
    connect(&sources_.log, &EventLog::cameraRowLogged, this,
            [this](const QString &camera, const QString &type, const QString &file) {
                if (type != QLatin1String("P")) return;
                bool ok = false;
                const int n = camera.toInt(&ok);
                if (!ok || n < 0 || n >= CameraSlots::kCount) return;
                if (inAlarm_)
                    alarmStill_ = file;
                else
                    cameraEvent(IntegrationEvent::Kind::AlarmStill, n, file);
            });
    for (int s = 0; s < SensorInputs::kCount; ++s) sensorSeen_[s] = int(sources_.sensors.light(s));
    connect(&sources_.sensors, &SensorInputs::sensorChanged, this, &StationEvents::sensorChanged);
    // The storage manager says a full volume once per episode of it.
    connect(&sources_.log, &EventLog::lineLogged, this, [this](const LogLine &line) {
        if (!line.text.startsWith(sources_.texts.msg(QStringLiteral("msg_log_full")))) return;
        IntegrationEvent e;
        e.kind = IntegrationEvent::Kind::StorageLow;
        e.when = Clock::now();
        emit happened(e);
    });
}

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
    if (s.armed() != seen.armed) {
        seen.armed = s.armed();
        cameraEvent(seen.armed ? K::Armed : K::Disarmed, n);
    }
    if (s.recording() != seen.recording) {
        seen.recording = s.recording();
        cameraEvent(seen.recording ? K::RecordingStart : K::RecordingStop, n,
                    seen.recording ? s.V.CapFilename() : QString());
    }
    checkEpisodeEnd(n);
}

void StationEvents::afterMotionAlarm(int n) {
    CameraSeen &seen = seen_[n];
    const QString still = std::exchange(alarmStill_, QString());
    if (!seen.episode && sources_.cameras.slot(n).T_R.isActive()) {
        seen.episode = true;
        cameraEvent(IntegrationEvent::Kind::MotionStart, n, still);
    }
    if (!still.isEmpty()) cameraEvent(IntegrationEvent::Kind::AlarmStill, n, still);
}

void StationEvents::checkEpisodeEnd(int n) {
    CameraSeen &seen = seen_[n];
    if (!seen.episode || sources_.cameras.slot(n).T_R.isActive()) return;
    seen.episode = false;
    cameraEvent(IntegrationEvent::Kind::MotionEnd, n);
}

void StationEvents::sensorChanged(int s) {
    const SensorLight light = sources_.sensors.light(s);
    if (int(light) == sensorSeen_[s]) return;
    sensorSeen_[s] = int(light);
    if (light == SensorLight::NotConnected) return;
    IntegrationEvent e;
    e.kind = light == SensorLight::Triggered ? IntegrationEvent::Kind::SensorTriggered : IntegrationEvent::Kind::SensorNormal;
    e.when = Clock::now();
    e.sensor = s;
    e.title = sensorTitle(sources_.settings, s);
    emit happened(e);
}

}  // namespace vc
