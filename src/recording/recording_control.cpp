#include "recording/recording_control.h"

#include <QDir>

#include "app/station_context.h"
#include "camera/camera_slots.h"
#include "camera/event_name.h"
#include "platform/clock.h"

namespace vc {

RecordingControl::RecordingControl(StationContext &ctx, CameraSlots &cameras, QObject *parent)
    : QObject(parent), ctx_(ctx), slots_(cameras) {
    for (int n = 0; n < CameraSlots::kCount; ++n)
        connect(&slots_.slot(n).V, &CaptureControl::OnCaptureEnd, this, [this, n] { V0CaptureEnd(n); });
}

QString RecordingControl::recordingFile(int n, const QDateTime &when) const {
    return ctx_.logFolder + QStringLiteral("video/") + eventName(slots_.slot(n).name(), when) +
           QStringLiteral(".avi");
}

void RecordingControl::StartRecording(int n) {
    CaptureControl &V = slots_.slot(n).V;
    const QString file = recordingFile(n, Clock::now());
    QDir().mkpath(ctx_.logFolder + QStringLiteral("video"));
    V.setCapFilename(file);
    V.ResumeCapture();
    ctx_.log.AlarmLog(QString::number(n), QStringLiteral("M"), V.CapFilename());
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
        ctx_.Log(ctx_.msg(QStringLiteral("log_rec_fail")), 5);
        return;
    }
    if (!s.recording()) {
        StartRecording(n);
        s.setRecording(true);
        ctx_.Log(ctx_.msg(QStringLiteral("log_rec_start")) + QString::number(n) + suffix, -1);
    } else {
        s.T_R.stop();  // a motion recording's timer must not end a later recording
        StopRecording(n);
        s.setRecording(false);
        ctx_.Log(ctx_.msg(QStringLiteral("log_rec_stop")) + QString::number(n) + suffix, -1);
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
    return s.T_R.isActive() ? Recording::Motion : Recording::Manual;
}

QString RecordingControl::CapFilename(int n) const { return slots_.slot(n).V.CapFilename(); }

qint64 RecordingControl::GetCapFileSize(int n) const { return slots_.slot(n).V.GetCapFileSize(); }

// The storage manager moves recordings only into the station's current log folder.
void RecordingControl::StartRecording(int n, const QString &) { StartRecording(n); }

void RecordingControl::V0CaptureEnd(int n) { slots_.slot(n).setRecording(false); }

}  // namespace vc
