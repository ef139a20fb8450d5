/*
 * Turns the state of watched camera captures into operator log lines. FFmpeg lines go through a
 * repeat collapser keyed by camera, and each watched camera number gets a Watch with three
 * single-shot timers. A reported problem restarts the settle timer, and tellSettled logs the
 * reason once it holds, joining any loss note that addToLossLine parked. When the source opens
 * again, problemChanged logs the return with the time away, or holds it briefly so addToReturnLine
 * can append to it. watch must have been called for a number before the per-number methods, which
 * look the Watch up with map::at and throw for an unknown number.
 */
#include "camera/source_messages.h"

#include "camera/away_time.h"
#include "camera/camera_slot.h"
#include "core/event_sink.h"
#include "settings/interface_texts.h"

namespace vc {

SourceMessages::SourceMessages(const InterfaceTexts &texts, EventSink &events, QObject *parent)
    : QObject(parent), texts_(texts), events_(events), repeats_(events, texts) {
    connect(&ffmpeg_, &FfmpegMessages::line, this, &SourceMessages::logFfmpeg);
}

// Anything still parked is logged on its own before the timers are destroyed: a loss note that
// never got its line, and a held return line.
SourceMessages::~SourceMessages() {
    for (auto &[n, w] : watches_) {
        logLossNoteAlone(*w);
        logHeldReturn(*w);
    }
}

void SourceMessages::watch(CameraSlot &slot) {
    const int n = slot.n;
    auto watch = std::make_unique<Watch>();
    watch->control = &slot.capture();
    watch->settle.setSingleShot(true);
    watch->settle.setInterval(kSettleMs);
    // The lambdas capture the camera number, not the Watch pointer, and look the Watch up again on
    // each timeout.
    connect(&watch->settle, &QTimer::timeout, this, [this, n] { tellSettled(n); });
    watch->lossNoteDue.setSingleShot(true);
    watch->lossNoteDue.setInterval(kLossNoteMs);
    connect(&watch->lossNoteDue, &QTimer::timeout, this, [this, n] { logLossNoteAlone(*watches_.at(n)); });
    watch->returnDue.setSingleShot(true);
    watch->returnDue.setInterval(kHoldReturnMs);
    connect(&watch->returnDue, &QTimer::timeout, this, [this, n] { logHeldReturn(*watches_.at(n)); });
    watches_[n] = std::move(watch);
    connect(&slot.capture(), &CaptureControl::sourceProblemChanged, this,
            [this, n](SourceProblem problem, const QString &) { problemChanged(n, problem); });
}

// None has no words, so it maps to an empty key, as does any value outside the listed ones.
QString SourceMessages::problemKey(SourceProblem problem) {
    switch (problem) {
    case SourceProblem::None: break;
    case SourceProblem::WrongCredentials: return QStringLiteral("src_wrong_credentials");
    case SourceProblem::HostUnreachable: return QStringLiteral("src_host_unreachable");
    case SourceProblem::NoAnswer: return QStringLiteral("src_no_answer");
    case SourceProblem::NotFound: return QStringLiteral("src_not_found");
    case SourceProblem::NoVideoStream: return QStringLiteral("src_no_video");
    case SourceProblem::DeviceBusy: return QStringLiteral("src_device_busy");
    case SourceProblem::FormatNotSupported: return QStringLiteral("src_format");
    case SourceProblem::NoPermission: return QStringLiteral("src_no_permission");
    case SourceProblem::Other: return QStringLiteral("src_other");
    }
    return QString();
}

void SourceMessages::logFfmpeg(const FfmpegLine &line) {
    // "V3" names camera 3; the setup page's preview and other threads have no number.
    bool isCamera = false;
    // For "V3", mid(1) gives "3" and toInt sets isCamera true. For a name without a leading V, or
    // for "Vx", isCamera stays false and the generic prefix is used.
    const int n = line.camera.startsWith(QLatin1Char('V')) ? line.camera.mid(1).toInt(&isCamera) : 0;
    const QString prefix = isCamera ? texts_.msg(QStringLiteral("log_ffmpeg_cam")) + QString::number(n) + QStringLiteral(": ")
                                    : texts_.msg(QStringLiteral("log_ffmpeg"));
    // Once FFmpeg's line limit is reached, a fixed message replaces the line's own text.
    const QString text = line.limitReached ? texts_.msg(QStringLiteral("log_ffmpeg_limit")) : line.text;
    // A camera that stays away says the same at every try: its first line stands for them.
    repeats_.report(ffmpegKey(line.camera), prefix + text, grade::Trace);
}

QString SourceMessages::ffmpegKey(const QString &camera) { return QStringLiteral("ffmpeg/") + camera; }

void SourceMessages::problemChanged(int n, SourceProblem problem) {
    Watch &w = *watches_.at(n);
    // Any problem other than None, including a switch from one problem to another, only restarts
    // the settle wait.
    if (problem != SourceProblem::None) {
        w.settle.start();  // told once it holds; a change meanwhile starts the wait again
        return;
    }
    // Open again: FFmpeg's count of the time away, then how long that was.
    w.settle.stop();
    logLossNoteAlone(w);  // back before its reason was told: nothing to add it to
    // Ends the repeat run for this camera. The key is built from the capture's object name, the
    // same way logFfmpeg builds it from a line's camera field.
    repeats_.conditionEnded(ffmpegKey(w.control->objectName()));
    // A return is logged only after a reason was logged, so a problem that cleared within
    // kSettleMs leaves no line at all.
    if (w.told == SourceProblem::None) return;
    w.told = SourceProblem::None;
    const qint64 awayMs = w.control->awayMs();
    QString back = texts_.msg(QStringLiteral("log_src_back")) + QString::number(n);
    // A negative awayMs leaves the duration out of the line.
    if (awayMs >= 0) back += texts_.msg(QStringLiteral("log_src_back_after")) + awayText(awayMs);
    if (!w.holdReturn) {
        events_.logLine(back, grade::Minor);
        return;
    }
    // An earlier held return is flushed first. This one then waits kHoldReturnMs for
    // addToReturnLine, and clearing holdReturn means only this return is held.
    w.holdReturn = false;
    logHeldReturn(w);
    w.heldReturn = back;
    w.returnDue.start();
}

void SourceMessages::tellSettled(int n) {
    Watch &w = *watches_.at(n);
    const SourceProblem problem = w.control->sourceProblem();
    // Nothing is logged if the camera reopened meanwhile or if the same reason was already told,
    // so a flapping source does not repeat lines.
    if (problem == SourceProblem::None || problem == w.told) return;
    w.told = problem;
    QString text = texts_.msg(QStringLiteral("log_src_problem")) + QString::number(n) + QStringLiteral(": ") +
                   texts_.msg(problemKey(problem));
    const QString detail = w.control->sourceProblemDetail();
    if (!detail.isEmpty()) text += QStringLiteral(" (") + detail + u')';
    // A parked loss note joins this line, and it marks the coming return to be held for a note as
    // well.
    if (!w.lossNote.isEmpty()) {
        text += w.lossNote;
        w.holdReturn = true;
    }
    w.lossNote.clear();
    w.lossAlone.clear();
    w.lossNoteDue.stop();
    events_.logLine(text, grade::Minor);
}

void SourceMessages::addToLossLine(int n, const QString &note, const QString &alone, int grade) {
    Watch &w = *watches_.at(n);
    // Once the reason has been told, no loss line is still due, so the standalone text is logged
    // at once.
    if (w.told != SourceProblem::None) {
        events_.logLine(alone, grade);
        return;
    }
    logLossNoteAlone(w);  // an earlier note still waiting keeps its own words
    w.lossNote = note;
    w.lossAlone = alone;
    w.lossGrade = grade;
    w.lossNoteDue.start();
}

void SourceMessages::addToReturnLine(int n, const QString &note, const QString &alone, int grade) {
    Watch &w = *watches_.at(n);
    // heldReturn is filled only during the kHoldReturnMs after a return that followed a noted
    // loss; at any other time the note stands alone.
    if (w.heldReturn.isEmpty()) {
        events_.logLine(alone, grade);
        return;
    }
    w.heldReturn += note;
    // Appending a note ends the wait: the joined line is logged now and returnDue is stopped.
    logHeldReturn(w);
}

void SourceMessages::logLossNoteAlone(Watch &w) {
    w.lossNoteDue.stop();
    // An empty lossAlone means nothing is parked. The timer is stopped first so a stale timeout
    // cannot fire later.
    if (w.lossAlone.isEmpty()) return;
    events_.logLine(w.lossAlone, w.lossGrade);
    w.lossNote.clear();
    w.lossAlone.clear();
}

void SourceMessages::logHeldReturn(Watch &w) {
    w.returnDue.stop();
    if (w.heldReturn.isEmpty()) return;
    events_.logLine(w.heldReturn, grade::Minor);
    w.heldReturn.clear();
}

}  // namespace vc
