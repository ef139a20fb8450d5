/*
 * Turns the motion polls of each slot into alarm episodes. `motionAlarm` starts an episode with a
 * countdown of the motion record length and raises Start; while an episode runs, `continueEpisode`
 * extends it, raises Continues and logs every 10 minutes. The constructor connects each slot's
 * `episodeTimedOut` to `episodeEnded`, which goes through `endEpisode` to stop the episode and
 * raise End. `episodeStart_` and `episodeLines_` hold per-slot state that is reset at each start.
 */
#include "alarm/motion_alarm.h"

#include "alarm/alarm_actions.h"
#include "alarm/voice_alert.h"
#include "camera/camera_slots.h"
#include "core/event_sink.h"
#include "platform/clock.h"
#include "settings/interface_texts.h"

namespace vc {

MotionAlarmActions::MotionAlarmActions(const Seams &seams, CameraSlots &cameras, AlarmActions &actions,
                                       VoiceAlert &voice, QObject *parent)
    : QObject(parent), texts_(seams.texts), events_(seams.events), cameras_(cameras), actions_(actions), voice_(voice) {
    for (int n = 0; n < CameraSlots::kCount; ++n)
        connect(&cameras_.slot(n), &CameraSlot::episodeTimedOut, this, &MotionAlarmActions::episodeEnded);
}

// The counters are owned by `AlarmActions`; the reference lets a caller read them and reset them
// in place.
std::array<int, 16> &MotionAlarmActions::motionCounters() { return actions_.counters().cameraAlarms(); }

void MotionAlarmActions::motionAlarm(int n) {
    CameraSlot &s = cameras_.slot(n);
    if (s.episodeRunning()) {
        continueEpisode(n);
        return;
    }
    const QDateTime now = Clock::now();
    episodeStart_[n] = now;
    episodeLines_[n] = 0;
    // The episode: further motion restarts its countdown instead of raising new alarms,
    // whether or not a recording runs.
    s.startEpisode(actions_.settings().motionRecordSeconds() * 1000);
    actions_.raise(AlarmEvent{AlarmSource::Camera, n, AlarmEvent::Phase::Start, now, nullptr});
}

void MotionAlarmActions::continueEpisode(int n) {
    CameraSlot &s = cameras_.slot(n);
    s.extendEpisode();  // the episode goes on: its full countdown starts again
    const QDateTime now = Clock::now();
    actions_.raise(AlarmEvent{AlarmSource::Camera, n, AlarmEvent::Phase::Continues, now, nullptr});
    // A long episode says every 10 minutes that it goes on, with its length so far.
    constexpr qint64 kEvery = 600;
    const qint64 seconds = episodeStart_[n].secsTo(now);
    // Example: at 605 s, 605/600 = 1 is above 0 lines, so one line is logged and the count becomes
    // 1. At 610 s, 1 is not above 1, so nothing is logged until 1200 s.
    if (seconds / kEvery <= episodeLines_[n]) return;
    episodeLines_[n] = int(seconds / kEvery);
    // Hours are unbounded, while minutes and seconds are padded to two digits: 3725 s gives
    // "1:02:05".
    const QString length = QStringLiteral("%1:%2:%3")
                               .arg(seconds / 3600)
                               .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
                               .arg(seconds % 60, 2, 10, QLatin1Char('0'));
    events_.logLine(texts_.msg(QStringLiteral("log_motion_continues")) + cameraName(s, texts_) +
                    texts_.msg(QStringLiteral("log_motion_continues_for")) + length,
                grade::Alarm);
}

void MotionAlarmActions::episodeEnded(int n) { endEpisode(n); }

void MotionAlarmActions::endEpisode(int n) {
    // The episode is stopped first, then End is raised with the current clock time.
    cameras_.slot(n).stopEpisode();
    actions_.raise(AlarmEvent{AlarmSource::Camera, n, AlarmEvent::Phase::End, Clock::now(), nullptr});
}

QString MotionAlarmActions::voiceTest(int n) {
    // `play` returns -1 when the alert could not be started. The error text puts n and ".wav"
    // between two interface texts.
    if (voice_.play(n, AlertKind::CAMERA) != -1) return QString();
    return texts_.msg(QStringLiteral("msg_snd_err1")) + QString::number(n) + QStringLiteral(".wav") +
           texts_.msg(QStringLiteral("msg_snd_err2"));
}

}  // namespace vc
