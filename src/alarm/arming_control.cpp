/*
 * Arms and disarms the camera slots and turns their polls into motion alarms. The constructor
 * connects each slot's `motionPollDue` to `pollMotion`. Each poll reads a motion level, from the
 * `motionLevel` hook or the capture, sets the slot's light, and calls `motionAlarm` if the group
 * rule allows it. `toggleArmed`, `toggleArmAll` and `setSystemArmed` emit `disarmed` when a
 * watched camera stops being watched. `systemArmed_` starts true and gates every poll.
 */
#include "alarm/arming_control.h"

#include "camera/camera_slots.h"
#include "core/event_sink.h"
#include "settings/interface_texts.h"
#include "settings/system_settings.h"

namespace vc {

ArmingControl::ArmingControl(CameraSlots &cameras, const SystemSettings &settings, const InterfaceTexts &texts,
                             EventSink &events, QObject *parent)
    : QObject(parent), cameras_(cameras), settings_(settings), texts_(texts), events_(events) {
    for (int n = 0; n < CameraSlots::kCount; ++n)
        connect(&cameras_.slot(n), &CameraSlot::motionPollDue, this, &ArmingControl::pollMotion);
}

void ArmingControl::toggleArmed(int n) {
    CameraSlot &s = cameras_.slot(n);
    // A disconnected camera always ends up unarmed with an idle light, whichever way it was
    // toggled, and writes no log line. `disarmed` is emitted only if it had been armed, so no
    // episode is ended twice.
    if (!s.capture().isConnected()) {
        const bool wasArmed = s.armed();
        s.stopMotionPolls();
        s.setLight(LightState::Idle);
        s.setArmed(false);
        if (wasArmed) emit disarmed(n);
        return;
    }
    if (s.armed()) {
        s.stopMotionPolls();
        s.setLight(LightState::Live);
        s.setArmed(false);
        events_.logLine(texts_.msg(QStringLiteral("log_arm_1")) + cameraName(s, texts_) + texts_.msg(QStringLiteral("log_arm_3")), grade::Plain);
        emit disarmed(n);
    } else {
        s.resumeMotionPolls();
        s.setArmed(true);
        events_.logLine(texts_.msg(QStringLiteral("log_arm_1")) + cameraName(s, texts_) + texts_.msg(QStringLiteral("log_arm_2")), grade::Plain);
    }
}

void ArmingControl::toggleArmAll() {
    // Slot 0 sets the direction: if it is armed, every slot is disarmed. Only slots that differ
    // are toggled, and a disconnected slot stays disarmed even when arming.
    const bool arm = !cameras_.slot(0).armed();
    for (int n = 0; n < CameraSlots::kCount; ++n)
        if (cameras_.slot(n).armed() != arm) toggleArmed(n);
}

void ArmingControl::setSystemArmed(bool on) {
    if (systemArmed_ == on) return;
    systemArmed_ = on;
    emit systemArmChanged(on);
    // Turning the switch off leaves each camera's armed flag set, but still emits `disarmed` for
    // every armed slot so its episode ends.
    if (on) return;
    for (int n = 0; n < CameraSlots::kCount; ++n)
        if (cameras_.slot(n).armed()) emit disarmed(n);
}

bool ArmingControl::groupAllowsFiring(int n) const {
    // Grouping applies only when the setting reads exactly "True". Group "8" is never blocked.
    if (settings_.text(keys::ArmByGroup) != QLatin1String("True")) return true;
    const QString group = settings_.text(keys::CameraGroup[n]);
    if (group == QLatin1String("8")) return true;
    // Only a quiet (lime) member blocks; dark or red members never do.
    for (int k = 0; k < CameraSlots::kCount; ++k) {
        // Slot n itself is scanned too, but `pollMotion` has already set its light to Motion, so
        // it never blocks itself.
        if (settings_.text(keys::CameraGroup[k]) == group &&
            cameras_.slot(k).light() == LightState::Live)
            return false;
    }
    return true;
}

void ArmingControl::pollMotion(int n) {
    if (!systemArmed_) return;
    CameraSlot &s = cameras_.slot(n);
    // This runs before the checks below, so it happens on every poll the system switch lets
    // through, even for a disconnected, disarmed or manually recording slot.
    s.pollMotionEvery(100);
    if (!s.capture().isConnected() || !s.armed()) return;
    if (s.isManualRecording()) return;  // a camera recording by hand is not polled
    const int level = motionLevel ? motionLevel(n) : s.capture().motionLevelNow();
    // Example with threshold 30: a level of 15 gives 30, which is not above 30, so the light is
    // quiet; a level of 16 gives 32, which is motion.
    if (2 * level <= s.motionThreshold()) {
        s.setLight(LightState::Live);
        return;
    }
    s.setLight(LightState::Motion);
    // The light shows motion even when the group blocks firing or no `motionAlarm` is connected.
    if (groupAllowsFiring(n) && motionAlarm) motionAlarm(n);
}

}  // namespace vc
