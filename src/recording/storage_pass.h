#pragma once
// The disk side of a storage tick, worked out on the storage worker: everything that asks
// the volume layer (free space, deletions, new folders), any of which may wait on a slow
// or hung disk. It notes, in order, what the main thread must do with the outcome: the log
// lines, the Camera rows of the files it deleted, the log folder to move to.
#include <QSet>
#include <QString>
#include <QVector>

#include "core/camera_rows.h"

namespace vc {

class VolumeLayer;

// Free-space limits of the log folder's volume, in megabytes of 1,048,576 bytes. The space
// kept free scales with the volume, so that a small disk still holds recordings: the fixed
// limit, or a tenth of the volume where that is less, never below the floor.
struct StorageLimits {
    static constexpr qint64 kFullMb = 750;           // at or below: full (large volumes)
    static constexpr qint64 kSystemFullMb = 1500;    // the same for a large system volume
    static constexpr qint64 kKeptFreeShare = 10;     // at most a tenth of the volume is kept free...
    static constexpr qint64 kKeptFreeFloorMb = 50;   // ...and never less than this
    static constexpr qint64 kCleanMarginMb = 500;    // a clean-up frees more than limit + this...
    static constexpr qint64 kCleanMarginShare = 20;  // ...or a twentieth of a small volume
    static constexpr qint64 kStartupMinBytes = 524288000;  // first volume at start, auto mode
    static constexpr qint64 kFallbackMinMb = 50;     // fallback volume at start, user mode
};

// The megabytes kept free on `volume` (it is full at or below them), and how much more a
// clean-up frees. A volume whose size cannot be read keeps the fixed limits.
qint64 keptFreeMb(const VolumeLayer &volumes, const QString &volume);
qint64 cleanMarginMb(const VolumeLayer &volumes, const QString &volume);

// The log folder's volume and whether it is full: the first look of every tick.
struct SpaceReading {
    QString logVolume;  // empty when the log folder lies on no volume
    qint64 freeMb = 0;  // 0 when it cannot be read
    qint64 thresholdMb = 0;
    qint64 cleanMarginMb = 0;
    bool full() const { return freeMb <= thresholdMb; }
};
SpaceReading readSpace(const VolumeLayer &volumes, const QString &logFolder);

// What the main thread does after a pass, in this order.
struct StorageStep {
    enum class Kind {
        Line,           // log texts.msg(key) + text at grade
        RemoveRow,      // the Camera row rowId: its file is gone
        MoveLogFolder,  // the log folder is now text; manual recordings continue there
    };
    Kind kind = Kind::Line;
    QString key;
    QString text;
    int grade = 0;
    qint64 rowId = 0;
};

struct StoragePassInput {
    bool autoMode = false;  // move on to the next volume with room, else clean the oldest
    bool userMode = false;  // delete the oldest on the log volume
    SpaceReading space;
    QVector<CameraRow> rows;  // the oldest Camera rows, rowLimit of them at most
    int rowLimit = 0;
    QSet<QString> undeletable;  // files that refused deletion, or are not the station's
    QSet<QString> openFiles;    // files a capture has open: never deleted, passed over quietly
    int filesPerTick = 0;       // deletions at most...
    int budgetMs = 0;           // ...and none begun after this long
    QString programFolder;      // where a volume's log folder may go when its root is closed
    QString home;
};

struct StoragePassResult {
    QVector<StorageStep> steps;
    QSet<QString> undeletable;  // replaces the input's
    // The log volume is still full, the pass neither deleted a file nor moved the log folder:
    // nothing closed is left to make room with, so the running recordings must stop (their
    // files closed complete) until space comes back.
    bool holdRecordings = false;
};

// The clean-up of a full log volume: auto mode moves the log folder to the next volume with
// room, or empties the volume of the oldest recordings and moves there; user mode deletes
// the oldest recordings until the log volume has room. Bounded by the batch limits. A file a
// capture has open, and one on a volume that is not there, is never deleted nor its row
// dropped.
StoragePassResult runStoragePass(VolumeLayer &volumes, const StoragePassInput &input);

}  // namespace vc
