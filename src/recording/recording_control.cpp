#include "recording/recording_control.h"

#include <QDir>
#include <algorithm>

#include "camera/event_name.h"
#include "core/recording_files.h"
#include "camera/source_messages.h"
#include "core/event_sink.h"
#include "core/log_folder.h"
#include "platform/clock.h"
#include "settings/interface_texts.h"

namespace vc {
namespace {

constexpr int kAwaitedFiles = 8;  // starts superseded before their file was created

constexpr CaptureEndReason kEndReasons[] = {CaptureEndReason::DiskFull, CaptureEndReason::WriteError,
                                            CaptureEndReason::SourceLost, CaptureEndReason::DeviceGone,
                                            CaptureEndReason::EncoderError};

// The language key of an end's line and its grade: what loses recordings until someone acts
// is an error; a camera that went away comes back by itself.
std::pair<const char *, int> endLine(CaptureEndReason reason) {
    switch (reason) {
    case CaptureEndReason::DiskFull: return {"log_cap_end_disk_full", grade::Error};
    case CaptureEndReason::EncoderError: return {"log_cap_end_encoder", grade::Error};
    case CaptureEndReason::SourceLost: return {"log_cap_end_lost", grade::Minor};
    case CaptureEndReason::DeviceGone: return {"log_cap_end_gone", grade::Minor};
    case CaptureEndReason::WriteError:
    case CaptureEndReason::None: break;
    }
    return {"log_cap_end_write", grade::Error};
}

bool sourceWentAway(CaptureEndReason reason) {
    return reason == CaptureEndReason::SourceLost || reason == CaptureEndReason::DeviceGone;
}

}  // namespace

RecordingControl::RecordingControl(CameraSlots &cameras, const LogFolder &logFolder, const InterfaceTexts &texts,
                                   EventSink &events, QObject *parent)
    : QObject(parent), slots_(cameras), logFolder_(logFolder), texts_(texts), events_(events), repeats_(events, texts) {
    for (int n = 0; n < CameraSlots::kCount; ++n) {
        CaptureControl &capture = slots_.slot(n).capture();
        connect(&capture, &CaptureControl::captureEnd, this,
                [this, n](CaptureEndReason reason, const QString &message) { handleCaptureEnd(n, reason, message); });
        connect(&capture, &CaptureControl::fileOpened, this, [this, n](const QString &file) { fileOpened(n, file); });
        connect(&capture, &CaptureControl::fileCompleted, this, [this, n](const QString &file) { fileClosed(n, file); });
        connect(&capture, &CaptureControl::signalRestored, this, [this, n] { signalRestored(n); });
        connect(&capture, &CaptureControl::containerOverridden, this,
                [this, n](RecordingContainer used, const QString &codec) { containerOverridden(n, used, codec); });
    }
}

// The operator chose a container the camera's stream cannot go into: the files are written
// in the other one, and the log says why, once per camera and container.
void RecordingControl::containerOverridden(int n, RecordingContainer used, const QString &codec) {
    if (containerTold_[n].contains(used)) return;
    containerTold_[n].append(used);
    const QString key = used == RecordingContainer::Mp4 ? QStringLiteral("log_rec_into_mp4") : QStringLiteral("log_rec_into_avi");
    events_.logLine(texts_.msg(key) + QString::number(n) + QStringLiteral(" (") + codec + u')', grade::Notice);
}

QString RecordingControl::recordingFile(int n, const QDateTime &when) const {
    return logFolder_.path() + QStringLiteral("video/") + eventName(slots_.slot(n).name(), when) +
           containerSuffix(slots_.slot(n).capture().choices.container);
}

QString RecordingControl::endKey(int n, CaptureEndReason reason) {
    return QStringLiteral("capture-end/%1/%2").arg(n).arg(int(reason));
}

bool RecordingControl::startRecording(int n) {
    CaptureControl &capture = slots_.slot(n).capture();
    const QString number = QString::number(n);
    const QString failKey = QStringLiteral("rec-fail/") + number;
    resume_[n].reset();
    resumeOnSpace_[n].reset();
    cutByWriteError_[n].reset();
    // A capture that ended by itself is stopped: resuming it would write nothing.
    if (!capture.isCapturing() && !slots_.prepareCapture(n)) {
        repeats_.report(failKey, texts_.msg(QStringLiteral("log_rec_fail")) + number, grade::Alarm);
        return false;
    }
    repeats_.conditionEnded(failKey);
    recordedAsPlanned(n);
    const QString file = recordingFile(n, Clock::now());
    QDir().mkpath(logFolder_.path() + QStringLiteral("video"));
    capture.setCapFilename(file);
    capture.resumeCapture();
    // The row follows the file; a second start within the same second continues it.
    QStringList &awaiting = awaitingRow_[n];
    if (file != rowed_[n] && !awaiting.contains(file)) {
        awaiting.append(file);
        if (awaiting.size() > kAwaitedFiles) awaiting.removeFirst();
    }
    return true;
}

void RecordingControl::fileOpened(int n, const QString &file) {
    open_[n].append(file);
    // The file may carry another container's suffix than the name asked (an H.265 camera).
    QStringList &awaiting = awaitingRow_[n];
    const auto asked = std::find_if(awaiting.begin(), awaiting.end(),
                                    [&](const QString &name) { return sameRecording(name, file); });
    if (asked == awaiting.end()) return;  // the holding file, or a row written already
    awaiting.erase(asked);
    rowed_[n] = file;
    events_.logAlarm(QString::number(n), QStringLiteral("M"), file);
}

// A recording whose file was created is moving on as planned (stopped, or split onto the
// next file): whatever ended the camera's earlier captures is over. A file that is created
// and ends on a full disk moments later does not count, so a disk hovering at full gives
// one line and a count rather than a line per alarm.
void RecordingControl::recordedAsPlanned(int n) {
    const CaptureControl &capture = slots_.slot(n).capture();
    if (!capture.isCapturing() || !sameRecording(capture.capFilename(), rowed_[n])) return;
    for (CaptureEndReason reason : kEndReasons) repeats_.conditionEnded(endKey(n, reason));
}

void RecordingControl::fileClosed(int n, const QString &file) { open_[n].removeOne(file); }

void RecordingControl::stopRecording(int n) {
    resume_[n].reset();
    resumeOnSpace_[n].reset();
    cutByWriteError_[n].reset();
    recordedAsPlanned(n);
    CaptureControl &capture = slots_.slot(n).capture();
    capture.setCapFilename(slots_.holdingFile(n));
    capture.pauseCapture();
    capture.display().setPreviewAudio(false);
}

void RecordingControl::toggleRecording(int n) {
    CameraSlot &s = slots_.slot(n);
    const QString suffix = s.takeRecordingNote();  // every call consumes it, whatever happens below
    resume_[n].reset();          // the operator's choice wins over a pending resume
    resumeOnSpace_[n].reset();
    cutByWriteError_[n].reset();
    if (!s.capture().isConnected()) {
        s.stopMotionPolls();
        s.setRecording(false);
        return;
    }
    if (!s.recording()) {
        if (!startRecording(n)) return;
        s.setRecording(true);
        events_.logLine(texts_.msg(QStringLiteral("log_rec_start")) + cameraName(s, texts_) + suffix, grade::Plain);
    } else {
        // A motion recording stopped by hand ends its episode: its timer must not end a
        // later recording.
        if (s.isMotionRecording()) s.stopEpisode();
        stopRecording(n);
        s.setRecording(false);
        events_.logLine(texts_.msg(QStringLiteral("log_rec_stop")) + cameraName(s, texts_) + suffix, grade::Plain);
    }
}

void RecordingControl::toggleRecordAll() {
    recordAllTag_ = -recordAllTag_;
    const bool start = recordAllTag_ > 0;
    for (int n = 0; n < CameraSlots::kCount; ++n) {
        CameraSlot &s = slots_.slot(n);
        if (s.recording() == start) continue;
        s.setRecordingNote(start ? QStringLiteral(" <START ALL>") : QStringLiteral(" <STOP ALL>"));
        toggleRecording(n);
    }
}

RecordingHost::Recording RecordingControl::recordingOf(int n) const {
    const CameraSlot &s = slots_.slot(n);
    if (!s.recording()) return Recording::None;
    return s.isMotionRecording() ? Recording::Motion : Recording::Manual;
}

QString RecordingControl::capFilename(int n) const { return slots_.slot(n).capture().capFilename(); }

qint64 RecordingControl::capFileSize(int n) const { return slots_.slot(n).capture().capFileSize(); }

// The storage manager moves recordings only into the station's current log folder.
void RecordingControl::startRecording(int n, const QString &) { startRecording(n); }

void RecordingControl::handleCaptureEnd(int n, CaptureEndReason reason, const QString &message) {
    CameraSlot &s = slots_.slot(n);
    const QString file = s.capture().capFilename();
    // The capture's own words, without the file name the line already gives.
    QString detail = message;
    if (detail.endsWith(QStringLiteral(": ") + file)) detail.chop(file.size() + 2);
    const auto [key, level] = endLine(reason);
    QString text = texts_.msg(QLatin1String(key)) + QString::number(n) + texts_.msg(QStringLiteral("log_cap_end_file")) +
                   file;
    if (!detail.isEmpty()) text += QStringLiteral(" <") + detail + u'>';
    // A camera that went away is told in one line with why; the recording it cut is named
    // there, so the file where the recording splits can still be found.
    if (sourceWentAway(reason))
        slots_.sourceMessages().addToLossLine(n, texts_.msg(QStringLiteral("log_src_rec_ended")) + file, text, level);
    else
        repeats_.report(endKey(n, reason), text, level);

    const RecordingKind kind = s.isMotionRecording() ? RecordingKind::Motion : RecordingKind::Manual;
    if (s.recording() && sourceWentAway(reason)) resume_[n] = kind;
    // The storage manager starts it again as soon as the volume has room.
    if (s.recording() && reason == CaptureEndReason::DiskFull) resumeOnSpace_[n] = kind;
    if (s.recording() && reason == CaptureEndReason::WriteError) cutByWriteError_[n] = kind;
    s.setRecording(false);
    awaitingRow_[n].clear();  // a file not created by now never will be by this capture
    // Set up again at once, paused: the pre-event seconds are kept again and the next start
    // only resumes. Paused, a capture writes nothing and survives a lost source. An encoder
    // that failed would fail again while paused: the next start tries it once more.
    if (reason != CaptureEndReason::EncoderError && s.capture().isConnected()) slots_.prepareCapture(n);
}

void RecordingControl::signalRestored(int n) {
    if (!resume_[n]) return;
    const RecordingKind kind = *resume_[n];
    resume_[n].reset();
    if (!restart(n, kind)) return;
    // Told with the camera's return, naming the file the recording goes on in.
    slots_.sourceMessages().addToReturnLine(n, texts_.msg(QStringLiteral("log_src_rec_resumed")) + slots_.slot(n).capture().capFilename(),
                                            texts_.msg(QStringLiteral("log_rec_resumed")) + QString::number(n), grade::Plain);
}

bool RecordingControl::restart(int n, RecordingKind kind) {
    CameraSlot &s = slots_.slot(n);
    // A motion episode that ended meanwhile has nothing left to record.
    if (s.recording() || (kind == RecordingKind::Motion && !s.episodeRunning())) return false;
    if (!startRecording(n)) return false;
    s.setRecording(true, kind);
    return true;
}

QStringList RecordingControl::openFiles() const {
    QStringList files;
    for (const QStringList &slotFiles : open_) files += slotFiles;
    return files;
}

bool RecordingControl::holdForSpace(int n) {
    CameraSlot &s = slots_.slot(n);
    if (!s.recording()) {
        // A write error while the volume is full or gone (unplugged, unmounted) was that
        // volume's doing: the recording waits for it like the others. A write error on a
        // volume with room is not retried here, or it would fail again every second.
        if (cutByWriteError_[n]) resumeOnSpace_[n] = cutByWriteError_[n];
        cutByWriteError_[n].reset();
        return false;
    }
    const RecordingKind kind = s.isMotionRecording() ? RecordingKind::Motion : RecordingKind::Manual;
    stopRecording(n);
    s.setRecording(false);
    resumeOnSpace_[n] = kind;
    return true;
}

bool RecordingControl::waitingForSpace() const {
    return std::any_of(resumeOnSpace_.begin(), resumeOnSpace_.end(), [](const auto &kind) { return kind.has_value(); });
}

QVector<int> RecordingControl::resumeAfterSpace() {
    QVector<int> started;
    for (int n = 0; n < CameraSlots::kCount; ++n) {
        if (!resumeOnSpace_[n]) continue;
        const RecordingKind kind = *resumeOnSpace_[n];
        resumeOnSpace_[n].reset();
        if (restart(n, kind)) started.append(n);
    }
    return started;
}

}  // namespace vc
