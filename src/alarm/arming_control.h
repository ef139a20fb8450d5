#pragma once
// Arming cameras and polling the armed ones for motion. Every armed camera is polled each
// 100 ms; motion is seen when twice its motion level exceeds the camera's threshold. In
// multi-angle mode a grouped camera fires only while no member of its group shows a quiet
// light. While the system arm switch is off, no camera is polled.
//
// Every way a camera stops being watched comes through here (its button, arm-all, the
// scheduler, remote commands through the toggle; the master pin and the scheduler through
// the system switch), so `disarmed` is the one place its motion episode ends.
#include <QObject>
#include <functional>

namespace vc {

class CameraSlots;
class EventSink;
class InterfaceTexts;
class SystemSettings;

class ArmingControl : public QObject {
    Q_OBJECT
public:
    ArmingControl(CameraSlots &cameras, const SystemSettings &settings, const InterfaceTexts &texts, EventSink &events,
                  QObject *parent = nullptr);

    // The ARM toggle of slot n: the operator, arm-all, the scheduler and remote commands.
    void toggleArmed(int n);
    // Arm-all: slot 0 decides the direction.
    void toggleArmAll();
    // One poll of slot n (the tick of `motionPollTimer<n>`).
    void pollMotion(int n);

    // The system arm switch `P_arm`: off pauses every poll.
    bool systemArmed() const { return systemArmed_; }
    void setSystemArmed(bool on);

    // Called when a poll fires for slot n; the alarm actions connect here.
    std::function<void(int n)> motionAlarm;
    // The motion level a poll reads: the camera's `motionLevelNow` unless a test replaces it.
    std::function<int(int n)> motionLevel;

signals:
    void systemArmChanged(bool armed);
    // Camera n is no longer watched: disarmed, or the system switch turned off while it was
    // armed. Its running episode must end so that arming again starts a fresh one.
    void disarmed(int n);

private:
    bool groupAllowsFiring(int n) const;

    CameraSlots &cameras_;
    const SystemSettings &settings_;
    const InterfaceTexts &texts_;
    EventSink &events_;
    bool systemArmed_ = true;
};

}  // namespace vc
