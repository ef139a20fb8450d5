#include "camera/camera_slot.h"

#include "settings/interface_texts.h"

namespace vc {

CameraSlot::CameraSlot(int number, const DeviceCatalogue &devices, QObject *parent)
    : QObject(parent), n(number), V(QStringLiteral("V%1").arg(number), devices, this),
      stream(V.objectName(), V.frames(), this) {
    setObjectName(QStringLiteral("slot%1").arg(number));
    T_arm.setObjectName(QStringLiteral("T_arm%1").arg(number));
    T_arm.setInterval(5000);
    T_R.setObjectName(QStringLiteral("T_R%1").arg(number));
    T_R.setInterval(10000);
    T_R.setTimerType(Qt::PreciseTimer);  // the end of a recording is promised to the second
}

void CameraSlot::setLight(LightState s) { assign(light_, s); }
void CameraSlot::setArmed(bool on) { assign(armed_, on); }
void CameraSlot::setRecording(bool on, RecordingKind kind) {
    recordingKind_ = on ? kind : RecordingKind::Manual;
    assign(recording_, on);
}
void CameraSlot::setUploadOn(bool on) { assign(uploadOn_, on); }
void CameraSlot::setTitle(const QString &title) { assign(title_, title); }

QString slotName(int n, const InterfaceTexts &texts) {
    const QString name = texts.msg(QStringLiteral("L_t%1").arg(n)).trimmed();
    return name.isEmpty() ? QStringLiteral("Camera %1").arg(n) : name;
}

QString cameraName(const CameraSlot &slot, const InterfaceTexts &texts) {
    const QString title = slot.title().trimmed();
    return title.isEmpty() ? slotName(slot.n, texts) : title;
}

}  // namespace vc
