#include "camera/camera_slot.h"

namespace vc {

CameraSlot::CameraSlot(int number, const QString &profileFolder, QObject *parent)
    : QObject(parent), n(number), V(QStringLiteral("V%1").arg(number), profileFolder, this),
      title_(QStringLiteral("Camera %1").arg(number)) {
    setObjectName(QStringLiteral("slot%1").arg(number));
    T_arm.setObjectName(QStringLiteral("T_arm%1").arg(number));
    T_arm.setInterval(5000);
    T_R.setObjectName(QStringLiteral("T_R%1").arg(number));
    T_R.setInterval(10000);
    T_R.setTimerType(Qt::PreciseTimer);  // the end of a recording is promised to the second
}

void CameraSlot::setLight(LightState s) {
    if (light_ == s) return;
    light_ = s;
    emit changed(n);
}

void CameraSlot::setArmed(bool on) {
    if (armed_ == on) return;
    armed_ = on;
    emit changed(n);
}

void CameraSlot::setRecording(bool on) {
    if (recording_ == on) return;
    recording_ = on;
    emit changed(n);
}

void CameraSlot::setUploadOn(bool on) {
    if (uploadOn_ == on) return;
    uploadOn_ = on;
    emit changed(n);
}

void CameraSlot::setTitle(const QString &title) {
    if (title_ == title) return;
    title_ = title;
    emit changed(n);
}

}  // namespace vc
