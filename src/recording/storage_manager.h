#pragma once
// The storage manager: chooses the log folder at start, and on every tick of `T_Sys` keeps
// the log folder's volume from filling up (auto mode: move on to the next volume with room,
// or delete the oldest recordings when none has any; user mode: delete the oldest), then
// splits running manual recordings daily or by size and queues finished size-split files
// for the mirror.
#include <QElapsedTimer>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QVector>

#include "core/program_folders.h"

#include "recording/recording_host.h"
#include "recording/split_queues.h"
#include "recording/storage_text.h"

namespace vc {

struct CameraRow;
class CameraRowIndex;
class EventSink;
class InterfaceTexts;
class LogFolder;
class SystemSettings;
class VolumeLayer;

// Free-space limits of the log folder's volume, in megabytes of 1,048,576 bytes.
struct StorageLimits {
    static constexpr qint64 kFullMb = 750;           // at or below: full
    static constexpr qint64 kSystemFullMb = 1500;    // the same for the system volume
    static constexpr qint64 kCleanMarginMb = 500;    // a clean-up frees more than limit + this
    static constexpr qint64 kStartupMinBytes = 524288000;  // first volume at start, auto mode
    static constexpr qint64 kFallbackMinMb = 50;     // fallback volume at start, user mode
};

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

    void setHost(RecordingHost *host) { host_ = host; }
    // Deleting many files is spread over ticks: at most this many deletions, and no new
    // one after this many milliseconds, per tick. The free space is read after each one.
    void setDeletionBatch(int filesPerTick, int budgetMs);

    // Start-up: chooses the log folder to use from now on (ending with "/"), sets it and
    // returns it, with its log lines. May switch the settings from user to auto mode when
    // the user folder has no volume.
    QString ChooseLogFolder();

    // The storage tick, every 30 s while idle; a tick shortens its own interval to leave
    // one second to the next while there is work left. The station starts it.
    QTimer T_Sys;
    // One tick of `T_Sys`: free space, rotation, clean-up, splitting. Bounded work.
    void T_SysTimer();

    // Storage page: the Assign button with the folder selected in the folder picker.
    void SB_AssignLogFolderClick(const QString &selectedFolder);
    // Storage page: the items of the drive list, for the current log folder.
    QVector<DriveListItem> driveList() const;

    SplitQueues &splitQueues() { return queues_; }
    const SplitQueues &splitQueues() const { return queues_; }

private:
    QString pickLogFolder();
    qint64 thresholdMb(const QString &logVolume) const;
    qint64 freeMbOrZero(const QString &volume) const;
    QString logFolderOn(const QString &volume) const;
    void makeLogFolder(const QString &folder);

    void checkSpace();
    void moveToNextVolume(const QString &logVolume, qint64 thresholdMb);
    void cleanUserFolder(const QString &logVolume, qint64 thresholdMb);

    struct AutoClean {
        QString volume;         // the volume of the oldest recording ("" when none)
        qint64 lastFreeMb = 0;  // the log volume's free space at the end
        bool done = false;      // false when the batch ran out before the rule was met
    };
    AutoClean cleanOldestVolume(const QString &logVolume, qint64 thresholdMb);
    int rowLimit() const;
    QVector<CameraRow> oldestRows();
    bool batchSpent(int deletions) const;
    bool deleteRecording(const CameraRow &row);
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
    SplitQueues queues_;

    int filesPerTick_ = 200;
    int budgetMs_ = 250;
    QElapsedTimer tickClock_;
    // Files that refused deletion: reported once, tried again silently on later ticks,
    // and not taken as "the oldest recording" when choosing the volume to clean.
    QSet<QString> undeletable_;
};

}  // namespace vc
