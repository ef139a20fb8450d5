#pragma once
// The one place where the station's present signals and calls become IntegrationEvents:
// camera states (armed, recording, signal), motion episodes, alarm stills, sensors and a
// full log volume. Nothing else in src/integration/ knows the subsystems' signals.
#include <QObject>
#include <array>

#include "integration/integration_event.h"

namespace vc {

class ArmingControl;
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
        ArmingControl &arming;
        SensorInputs &sensors;
        EventLog &log;
        const InterfaceTexts &texts;
        const SystemSettings &settings;
    };
    // Wraps the arming control's alarm call: create it after the station has set that call.
    explicit StationEvents(const Sources &sources, QObject *parent = nullptr);

signals:
    void happened(const vc::IntegrationEvent &event);

private:
    void cameraChanged(int n);
    void afterMotionAlarm(int n);
    void checkEpisodeEnd(int n);
    void sensorChanged(int s);
    void cameraEvent(IntegrationEvent::Kind kind, int n, const QString &file = QString());

    struct CameraSeen {
        bool armed = false, recording = false, episode = false;
    };
    Sources sources_;
    std::array<CameraSeen, 16> seen_{};
    std::array<int, 8> sensorSeen_{};  // SensorLight as int
    // An alarm's still logged while its alarm call runs waits for the episode's start event.
    bool inAlarm_ = false;
    QString alarmStill_;
};

}  // namespace vc
