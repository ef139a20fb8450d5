#pragma once
// The one place where the station's events become IntegrationEvents: the alarm pipeline's
// events (a camera's motion episode and its still, a sensor's trip and return), camera
// states (armed, recording, signal), a sensor's first state and a full log volume. Nothing
// else in src/integration/ knows the subsystems' signals.
#include <QObject>
#include <array>

#include "integration/integration_event.h"

namespace vc {

struct AlarmEvent;
class AlarmObservers;
class CameraSlots;
class EventLog;
class InterfaceTexts;
class SensorInputs;
class SystemSettings;

class StationEvents : public QObject {
    Q_OBJECT
public:
    struct Sources {
        CameraSlots &cameras;
        AlarmObservers &alarms;
        SensorInputs &sensors;
        EventLog &log;
        const InterfaceTexts &texts;
        const SystemSettings &settings;
    };
    explicit StationEvents(const Sources &sources, QObject *parent = nullptr);

signals:
    void happened(const vc::IntegrationEvent &event);

private:
    void cameraChanged(int n);
    void alarmRaised(const AlarmEvent &event);
    void sensorChanged(int s);
    void cameraEvent(IntegrationEvent::Kind kind, int n, const QString &file = QString());

    struct CameraSeen {
        bool armed = false, recording = false, episode = false;
    };
    Sources sources_;
    std::array<CameraSeen, 16> seen_{};
    std::array<int, 8> sensorSeen_{};  // SensorLight as int
};

}  // namespace vc
