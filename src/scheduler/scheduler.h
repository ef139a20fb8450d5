#pragma once
// The weekly scheduler: the entries of schedule.dat, checked once a second against the
// clock. At an entry's start or stop minute it calls the toggles the operator's buttons use
// (REC, ARM, the system arm switch), so every scheduled action is logged like a manual one.
//
// An entry takes effect as soon as it is stored, saved or not. A start (or stop) acts only
// on a camera not yet in the wanted state, and settles each camera once per minute: a
// recording the operator stops by hand during its start minute stays stopped, while a
// camera that could not follow yet (not connected) is tried again on the next tick.
#include <QHash>
#include <QObject>
#include <QString>
#include <QTimer>

#include "platform/serial_worker.h"
#include "scheduler/schedule.h"

namespace vc {

class ArmingControl;
class CameraSlots;
class EventSink;
class InterfaceTexts;
class RecordingControl;
struct ProgramFolders;

enum class ScheduleAction { START, STOP };

class Scheduler : public QObject {
    Q_OBJECT
public:
    struct Seams {
        const ProgramFolders &folders;
        const InterfaceTexts &texts;
        EventSink &events;
    };
    Scheduler(const Seams &seams, CameraSlots &cameras, RecordingControl &recording, ArmingControl &arming,
              QObject *parent = nullptr);
    ~Scheduler() override;

    // Ticks every second once started (start-up); object name "scheduleTimer".
    QTimer scheduleTimer;
    void scheduleTick();
    // Carries out one entry's start or stop on the cameras of `cameraMask` (slot 0 first,
    // at most 16) or, for task "001", on the system arm switch.
    void applyToCameras(ScheduleAction what, const QString &cameraMask, const QString &taskCode);

    const Schedule &schedule() const { return schedule_; }
    // Stores an entry (replacing the description of one with the same code); its index.
    int store(const ScheduleRow &row);
    void removeAt(int i);
    // The texts descriptions are built from, in the interface language.
    ScheduleWords words() const;

    // schedule.dat in the profile folder.
    QString path() const;
    // Start-up: replaces the list with the entries of schedule.dat when it exists. A file
    // that is not all entries (or cannot be read) is reported in the log, moved aside
    // unchanged and rewritten with the entries it did hold, so nothing in it is lost.
    void load();
    // Writes the whole list to schedule.dat on the worker; a failure is logged.
    void save();
    // The exit routine: writes the list now when it changed since the last save.
    bool saveIfChanged(QString *error = nullptr);
    bool hasUnsavedChanges() const { return unsaved_; }
    // Every job given to the worker has run (tests).
    void waitForWrites() { worker_.waitUntilDone(); }

signals:
    // The list changed (stored, removed, loaded): views show it again.
    void scheduleChanged();

private:
    void carryOut(ScheduleAction what, const QString &code);
    bool settled(ScheduleAction what, const QString &taskCode, int slot) const;

    const ProgramFolders &folders_;
    const InterfaceTexts &texts_;
    EventSink &events_;
    CameraSlots &cameras_;
    RecordingControl &recording_;
    ArmingControl &arming_;
    Schedule schedule_;
    bool unsaved_ = false;
    // The minute being carried out ("yyyyMMddhhmm") and, per action and entry code, the
    // slots still to settle in it ("1" for the system switch).
    QString minute_;
    QHash<QString, QString> unsettled_;
    SerialWorker worker_;  // last: its jobs use the members above
};

}  // namespace vc
