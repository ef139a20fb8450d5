#include "recording/recording_control.h"

#include <QDir>

#include "camera/camera_slots.h"
#include "camera/event_name.h"
#include "core/event_sink.h"
#include "core/log_folder.h"
#include "platform/clock.h"
#include "settings/interface_texts.h"

namespace vc {

RecordingControl::RecordingControl(CameraSlots &cameras, const LogFolder &logFolder, const InterfaceTexts &texts,
                                   EventSink &events, QObject *parent)
    : QObject(parent), slots_(cameras), logFolder_(logFolder), texts_(texts), events_(events) {
    for (int n = 0; n < CameraSlots::kCount; ++n)
        connect(&slots_.slot(n).V, &CaptureControl::OnCaptureEnd, this, [this, n] { V0CaptureEnd(n); });
}

QString RecordingControl::recordingFile(int n, const QDateTime &when) const {
    return logFolder_.path() + QStringLiteral("video/") + eventName(slots_.slot(n).name(), when) +
           QStringLiteral(".avi");
}

void RecordingControl::StartRecording(int n) {
    CaptureControl &V = slots_.slot(n).V;
    const QString file = recordingFile(n, Clock::now());
    QDir().mkpath(logFolder_.path() + QStringLiteral("video"));
    V.setCapFilename(file);
    V.ResumeCapture();
    events_.AlarmLog(QString::number(n), QStringLiteral("M"), V.CapFilename());
}

void RecordingControl::StopRecording(int n) {
    CaptureControl &V = slots_.slot(n).V;
    V.setCapFilename(slots_.holdingFile(n));
    V.PauseCapture();
    V.display().setPreviewAudio(false);
}

void RecordingControl::P_rec0Click(int n) {
    CameraSlot &s = slots_.slot(n);
    const QString suffix = s.pendingLogSuffix;
    s.pendingLogSuffix.clear();  // every call consumes it, whatever happens below
    if (!s.V.Connected()) {
        s.T_arm.stop();
        s.setRecording(false);
        return;
    }
    if (!s.V.IsCapturing() && !slots_.PrepareCam(n)) {
        events_.Log(texts_.msg(QStringLiteral("log_rec_fail")), grade::Alarm);
        return;
    }
    if (!s.recording()) {
        StartRecording(n);
        s.setRecording(true);
        events_.Log(texts_.msg(QStringLiteral("log_rec_start")) + QString::number(n) + suffix, grade::Plain);
    } else {
        // A motion recording stopped by hand ends its episode: its timer must not end a
        // later recording.
        if (s.isMotionRecording()) s.T_R.stop();
        StopRecording(n);
        s.setRecording(false);
        events_.Log(texts_.msg(QStringLiteral("log_rec_stop")) + QString::number(n) + suffix, grade::Plain);
    }
}

void RecordingControl::SB_recordClick() {
    recordAllTag_ = -recordAllTag_;
    const bool start = recordAllTag_ > 0;
    for (int n = 0; n < CameraSlots::kCount; ++n) {
        CameraSlot &s = slots_.slot(n);
        if (s.recording() == start) continue;
        s.pendingLogSuffix = start ? QStringLiteral(" <START ALL>") : QStringLiteral(" <STOP ALL>");
        P_rec0Click(n);
    }
}

RecordingHost::Recording RecordingControl::recordingOf(int n) const {
    const CameraSlot &s = slots_.slot(n);
    if (!s.recording()) return Recording::None;
    return s.isMotionRecording() ? Recording::Motion : Recording::Manual;
}

QString RecordingControl::CapFilename(int n) const { return slots_.slot(n).V.CapFilename(); }

qint64 RecordingControl::GetCapFileSize(int n) const { return slots_.slot(n).V.GetCapFileSize(); }

// The storage manager moves recordings only into the station's current log folder.
void RecordingControl::StartRecording(int n, const QString &) { StartRecording(n); }

void RecordingControl::V0CaptureEnd(int n) { slots_.slot(n).setRecording(false); }

}  // namespace vc
