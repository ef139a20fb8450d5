/*
 * Builds a camera slot's capture control, live stream and two timers, and holds its states behind
 * setters that emit changed only on a real change. The motion-poll and episode timers re-emit
 * their timeouts as signals carrying the slot number, so a single handler can serve every slot.
 * The name helpers fall back from the profile title to the language's slot name, and from that to
 * "Camera <n>".
 */
#include "camera/camera_slot.h"

#include <utility>

#include "settings/interface_texts.h"

namespace vc {

CameraSlot::CameraSlot(int number, const DeviceCatalogue &devices, QObject *parent)
    : QObject(parent), n(number), capture_(QStringLiteral("V%1").arg(number), devices, this),
      stream(capture_.objectName(), capture_.frames(), this) {
    setObjectName(QStringLiteral("slot%1").arg(number));
    motionPoll_.setObjectName(QStringLiteral("T_arm%1").arg(number));
    motionPoll_.setInterval(5000);
    // Five seconds is only the starting interval; startMotionPolls replaces it.
    connect(&motionPoll_, &QTimer::timeout, this, [this] { emit motionPollDue(n); });
    episode_.setObjectName(QStringLiteral("T_R%1").arg(number));
    episode_.setInterval(10000);
    episode_.setTimerType(Qt::PreciseTimer);  // the end of a recording is promised to the second
    connect(&episode_, &QTimer::timeout, this, [this] { emit episodeTimedOut(n); });
}

// QTimer::start(ms) also sets the interval, so polls go on every firstAfterMs until
// pollMotionEvery changes it.
void CameraSlot::startMotionPolls(int firstAfterMs) { motionPoll_.start(firstAfterMs); }
void CameraSlot::resumeMotionPolls() { motionPoll_.start(); }
void CameraSlot::pollMotionEvery(int ms) { motionPoll_.setInterval(ms); }
void CameraSlot::stopMotionPolls() { motionPoll_.stop(); }

// As with the polls, start(ms) makes lengthMs the interval that extendEpisode later reuses.
void CameraSlot::startEpisode(int lengthMs) { episode_.start(lengthMs); }
void CameraSlot::extendEpisode() { episode_.start(); }
void CameraSlot::stopEpisode() { episode_.stop(); }

// The note is handed out once and left empty.
QString CameraSlot::takeRecordingNote() { return std::exchange(recordingNote_, QString()); }

void CameraSlot::setLight(LightState s) { assign(light_, s); }
void CameraSlot::setArmed(bool on) { assign(armed_, on); }
void CameraSlot::setRecording(bool on, RecordingKind kind) {
    // Switching off resets the kind to Manual; a change of kind alone, without a change of
    // recording_, emits no changed signal.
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
