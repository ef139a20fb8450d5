#pragma once
// The storage manager: chooses the log folder at start, and on every tick of `storageTimer` keeps
// the log folder's volume from filling up (auto mode: move on to the next volume with room,
// or delete the oldest recordings when none has any; user mode: delete the oldest), then
// splits running manual recordings daily or by size and queues finished size-split files
// for the mirror.
//
// A file a capture has open is never deleted. When the log volume stays full with nothing
// closed left to delete, the running recordings stop (files complete) and start again at
// the first tick that finds room, each told in one line.
//
// A tick's disk work (free space, deletions, new folders) runs on the storage worker, so a
// slow or hung volume never holds the main thread; the settings, the log, the Camera rows
// and the recordings are read and changed on the main thread, before and after it. One
// tick at a time: the next begins only after the last one's outcome is applied.
#include <QDateTime>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QVector>
#include <functional>

#include "core/program_folders.h"
#include "eventlog/repeat_collapser.h"
#include "platform/serial_worker.h"
#include "recording/recording_host.h"
#include "recording/split_queues.h"
#include "recording/storage_pass.h"
#include "recording/storage_text.h"

namespace vc {

struct CameraRow;
class CameraRowIndex;
class EventSink;
class InterfaceTexts;
class LogFolder;
class SystemSettings;
class VolumeLayer;

class StorageManager {
public:
    struct Seams {
        const ProgramFolders &folders;  // the fallback log folder lives in the program folder
        SystemSettings &settings;    // storage mode and folders; the chosen folder is written back
        const InterfaceTexts &texts;
        EventSink &events;
        CameraRowIndex &rows;        // the recordings, oldest first, for clean-up
        LogFolder &logFolder;        // chosen and moved here, read everywhere else
    };
    // Everything referenced outlives the manager. The recording host may come later.
    StorageManager(const Seams &seams, VolumeLayer &volumes, RecordingHost *host = nullptr);
    // Waits for the disk work of a tick under way (a hung volume holds the exit with it).
    ~StorageManager();

    void setHost(RecordingHost *host) { host_ = host; }
    // Deleting many files is spread over ticks: at most this many deletions, and no new
    // one after this many milliseconds, per tick. The free space is read after each one.
    void setDeletionBatch(int filesPerTick, int budgetMs);

    // Start-up: chooses the log folder to use from now on (ending with "/"), sets it and
    // returns it, with its log lines. May switch the settings from user to auto mode when
    // the user folder has no volume.
    QString chooseLogFolder();

    // The storage tick, every 30 s while a tick runs, one second after the last one ended
    // otherwise. The station starts it.
    QTimer storageTimer;
    // One tick of `storageTimer`: free space, rotation, clean-up, splitting. Bounded work. It
    // begins here and ends on the main thread once the worker has answered; a call while a
    // tick runs does nothing.
    void storageTick();
    // A tick has begun and its outcome is not applied yet.
    bool tickRunning() const { return tickRunning_; }
    // Called at the end of every tick, on the main thread (the daily report's day change).
    std::function<void()> tickEnded;

    // Storage page: the Assign button with the folder selected in the folder picker.
    void assignLogFolder(const QString &selectedFolder);
    // Storage page: the items of the drive list, for the current log folder.
    QVector<DriveListItem> driveList() const;

    SplitQueues &splitQueues() { return queues_; }
    const SplitQueues &splitQueues() const { return queues_; }

private:
    QString pickLogFolder();
    QString logFolderOn(const QString &volume) const;
    // A disk without a place the station may write: said once per run.
    void reportLeftOut(const QString &root);
    void makeLogFolder(const QString &folder);

    // The tick's steps on the main thread, between the worker's answers.
    void spaceRead(const SpaceReading &space);
    void applyPass(const StoragePassResult &pass);
    void finishTick();
    int rowLimit(int openFiles) const;
    // The files the captures have open now: the pass never deletes one.
    QSet<QString> openFiles() const;
    // Nothing closed is left to delete on the full log volume: every running recording
    // stops with its file complete, to start again once the volume has room.
    void holdRecordings();
    void resumeHeldRecordings();
    static QString cameraList(const QVector<int> &cameras);
    void continueManualRecordings();

    void splitRecordings();

    const ProgramFolders &folders_;
    SystemSettings &settings_;
    const InterfaceTexts &texts_;
    EventSink &events_;
    CameraRowIndex &rows_;
    LogFolder &logFolder_;
    VolumeLayer &volumes_;
    RecordingHost *host_ = nullptr;
    // While the log volume stays full and nothing can be freed, every tick would say the same
    // lines again: they are said once, then summarised.
    RepeatCollapser repeats_;
    SplitQueues queues_;

    int filesPerTick_ = 200;
    int budgetMs_ = 250;
    bool tickRunning_ = false;
    // Files that refused deletion: reported once, tried again silently on later ticks,
    // and not taken as "the oldest recording" when choosing the volume to clean.
    QSet<QString> undeletable_;
    QSet<QString> leftOut_;  // disks already reported as left out
    QDateTime lastFull_;     // the last tick that found the log volume full (Clock time)
    SerialWorker worker_;  // last: its jobs use the volume layer; answers go to storageTimer
};

}  // namespace vc
