/*
 * Runs the weekly schedule. It holds the entry list, saves and loads it on a SerialWorker, and on
 * each timer tick carries out the entries whose start or stop minute has come. scheduleTick
 * matches entries to the current weekday and minute. carryOut keeps, per minute, a mask in
 * unsettled_ of the slots not yet settled. applyToCameras calls the recording and arming toggles,
 * and settled reads the camera state back to clear that mask. unsaved_ is shared by store,
 * removeAt, save and saveIfChanged to decide whether a write at exit is needed.
 */
#include "scheduler/scheduler.h"

#include <algorithm>

#include "alarm/arming_control.h"
#include "camera/camera_slots.h"
#include "core/event_sink.h"
#include "core/program_folders.h"
#include "platform/clock.h"
#include "recording/recording_control.h"
#include "scheduler/schedule_file.h"
#include "settings/interface_texts.h"
#include "settings/unreadable_file.h"

namespace vc {
namespace {

const QString kRecordVideo = QStringLiteral("100");
const QString kArmCameras = QStringLiteral("010");
const QString kArmSystem = QStringLiteral("001");

// These carry a job's result from the worker to its reply.
struct WriteResult {
    bool ok = false;
    QString error;
};

struct KeepResult {
    KeptAside kept;
    QString error;  // the entries could not be written back
};

}  // namespace

Scheduler::Scheduler(const Seams &seams, CameraSlots &cameras, RecordingControl &recording, ArmingControl &arming,
                     QObject *parent)
    : QObject(parent),
      folders_(seams.folders),
      texts_(seams.texts),
      events_(seams.events),
      cameras_(cameras),
      recording_(recording),
      arming_(arming),
      worker_(this, "schedule:save") {
    // The timer is set up here but not started.
    scheduleTimer.setObjectName(QStringLiteral("T_sch"));
    scheduleTimer.setInterval(1000);
    connect(&scheduleTimer, &QTimer::timeout, this, &Scheduler::scheduleTick);
}

Scheduler::~Scheduler() = default;

QString Scheduler::path() const { return folders_.profile() + QStringLiteral("schedule.dat"); }

ScheduleWords Scheduler::words() const { return ScheduleWords::of(texts_); }

int Scheduler::store(const ScheduleRow &row) {
    const int i = schedule_.store(row);
    // Any edit marks the list unsaved, so saveIfChanged writes it at exit.
    unsaved_ = true;
    emit scheduleChanged();
    return i;
}

void Scheduler::removeAt(int i) {
    if (i < 0 || i >= schedule_.count()) return;
    schedule_.removeAt(i);
    unsaved_ = true;
    emit scheduleChanged();
}

void Scheduler::load() {
    const ScheduleFileRead read = readScheduleFile(path());
    // When there is no file, the current list stays untouched.
    if (!read.exists) return;
    // A broken file still gives the entries it did hold, and they take effect at once.
    schedule_ = Schedule(read.parsed.rows);
    unsaved_ = false;
    emit scheduleChanged();
    if (!read.broken()) return;

    // The file as it was goes aside first; the entries that were read take its place only
    // once it is safe, and one line tells both.
    worker_.run(
        [file = path(), text = schedule_.text()] {
            KeepResult r;
            r.kept = keepUnreadableFile(file);
            // When keepUnreadableFile gives no kept name, the file stays as it is and is not
            // rewritten.
            if (!r.kept.keptAs.isEmpty()) writeScheduleFile(file, text, &r.error);
            return r;
        },
        [this, file = path(), why = read.problemText()](const KeepResult &r) {
            events_.logLine(unreadableFileLine(texts_, texts_.msg(QStringLiteral("log_sch_broken")), file, why, r.kept),
                        grade::Error);
            if (!r.error.isEmpty()) events_.logLine(texts_.msg(QStringLiteral("log_sch_save_err")) + r.error, grade::Error);
        });
}

void Scheduler::save() {
    // The flag is cleared before the job runs and set again in the reply when the write fails, so
    // the exit routine retries a failed save.
    unsaved_ = false;
    worker_.run(
        [file = path(), text = schedule_.text()] {
            WriteResult r;
            r.ok = writeScheduleFile(file, text, &r.error);
            return r;
        },
        [this](const WriteResult &r) {
            if (r.ok) return;
            unsaved_ = true;
            events_.logLine(texts_.msg(QStringLiteral("log_sch_save_err")) + r.error, grade::Error);
        });
}

bool Scheduler::saveIfChanged(QString *error) {
    // Queued saves finish first, because their replies may set unsaved_ again and the write at
    // exit must not overlap a worker writing the same file.
    worker_.waitUntilDone();
    if (!unsaved_) return true;
    if (!writeScheduleFile(path(), schedule_.text(), error)) return false;
    unsaved_ = false;
    return true;
}

void Scheduler::scheduleTick() {
    const QDateTime now = Clock::now();
    const QString minute = now.toString(QStringLiteral("yyyyMMddhhmm"));
    // The key includes the date, so each new minute starts with an empty unsettled_ and every
    // entry is carried out afresh.
    if (minute != minute_) {
        minute_ = minute;
        unsettled_.clear();
    }
    const int weekday = now.date().dayOfWeek();  // Monday 1 ... Sunday 7
    const QString hhmm = now.toString(QStringLiteral("hhmm"));
    // A copy: a toggle's log line may reach a view that edits the list.
    const QList<ScheduleRow> rows = schedule_.rows();
    for (const ScheduleRow &row : rows) {
        const ScheduleCode c = ScheduleCode::split(row.code);
        // A day mask shorter than the weekday counts as not today.
        if (weekday > c.days.size() || c.days[weekday - 1] != u'1') continue;
        // Start first: an entry whose start equals its stop only ever starts.
        if (hhmm == c.times.left(4))
            carryOut(ScheduleAction::START, row.code);
        else if (hhmm == c.times.mid(4, 4))
            carryOut(ScheduleAction::STOP, row.code);
    }
}

void Scheduler::carryOut(ScheduleAction what, const QString &code) {
    const ScheduleCode c = ScheduleCode::split(code);
    // Start and stop of one entry are tracked apart. Example: "100;08001700;0110;1111100" at 08:00
    // on a Monday stores "0110" and toggles slots 1 and 2. A slot that now records turns to '0',
    // while one that stays off keeps '1' and is tried next tick. Once all are '0' the entry is
    // left alone for the rest of the minute, so a stop by hand holds.
    const QString key = (what == ScheduleAction::START ? QStringLiteral("START;") : QStringLiteral("STOP;")) + code;
    auto it = unsettled_.find(key);
    if (it == unsettled_.end()) it = unsettled_.insert(key, c.task == kArmSystem ? QStringLiteral("1") : c.cameras);
    if (!it->contains(u'1')) return;

    // The system task passes an empty mask, so applyToCameras only sets the system switch.
    applyToCameras(what, c.task == kArmSystem ? QString() : *it, c.task);

    QString &left = *it;
    if (c.task == kArmSystem) {
        if (arming_.systemArmed() == (what == ScheduleAction::START)) left = QStringLiteral("0");
        return;
    }
    for (int i = 0; i < left.size(); ++i)
        if (left[i] == u'1' && settled(what, c.task, i)) left[i] = u'0';
}

bool Scheduler::settled(ScheduleAction what, const QString &taskCode, int slot) const {
    // Mask positions beyond the real slots count as settled, so they never keep an entry pending.
    if (slot >= CameraSlots::kCount) return true;
    const bool on = what == ScheduleAction::START;
    const CameraSlot &s = cameras_.slot(slot);
    if (taskCode == kRecordVideo) return s.recording() == on;
    if (taskCode == kArmCameras) return s.armed() == on;
    return true;  // no other task acts on cameras
}

void Scheduler::applyToCameras(ScheduleAction what, const QString &cameraMask, const QString &taskCode) {
    const bool on = what == ScheduleAction::START;
    // A mask longer than the slot count is cut to it, and a shorter mask leaves the remaining
    // slots alone.
    const int n = std::min(int(cameraMask.size()), CameraSlots::kCount);
    if (taskCode == kRecordVideo) {
        for (int c = 0; c < n; ++c) {
            if (cameraMask[c] != u'1') continue;
            CameraSlot &s = cameras_.slot(c);
            if (s.recording() == on) continue;
            s.setRecordingNote(QStringLiteral(" <SCHEDULER>"));
            recording_.toggleRecording(c);
        }
    } else if (taskCode == kArmCameras) {
        for (int c = 0; c < n; ++c)
            if (cameraMask[c] == u'1' && cameras_.slot(c).armed() != on) arming_.toggleArmed(c);
    } else if (taskCode == kArmSystem) {
        arming_.setSystemArmed(on);
    }
}

}  // namespace vc
