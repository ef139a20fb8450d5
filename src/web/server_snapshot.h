#pragma once
// What the web thread may know of the station without asking: a copy of its state that the
// main thread makes and publishes whenever a camera's state changes (and every few seconds
// for the disks' free space). Readers on any thread take the newest copy, which never changes
// under them.
#include <QDateTime>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QVector>
#include <memory>

#include "settings/value_list.h"

namespace vc {

struct CameraSnapshot {
    int number = 0;
    QString name;            // the one name of the camera: its title or the slot's name
    bool configured = false; // a profile binds the slot to a source
    bool on = false;         // the profile's ACTIVE
    bool armed = false;
    bool recording = false;
    bool signal = false;     // the source delivers pictures
    bool motion = false;     // motion seen on the last poll
};

struct VolumeSnapshot {
    QString mountPoint;
    qint64 freeMb = -1;
    qint64 totalMb = -1;
    bool logVolume = false;  // holds the log folder
};

struct StationSnapshot {
    QDateTime taken;
    QString version;
    QString logFolder;
    bool systemArmed = false;
    QVector<CameraSnapshot> cameras;  // sixteen, by number
    QVector<VolumeSnapshot> volumes;
    QStringList lastErrors;           // newest first: "time  text"
    ValueList settings;               // system.dat's values as the window would show them
};

// The newest snapshot, handed between threads under a lock held only to copy a pointer.
class SnapshotBoard {
public:
    void publish(std::shared_ptr<const StationSnapshot> snapshot) {
        QMutexLocker lock(&mutex_);
        current_ = std::move(snapshot);
    }
    std::shared_ptr<const StationSnapshot> current() const {
        QMutexLocker lock(&mutex_);
        return current_ ? current_ : std::make_shared<const StationSnapshot>();
    }

private:
    mutable QMutex mutex_;
    std::shared_ptr<const StationSnapshot> current_;
};

}  // namespace vc
