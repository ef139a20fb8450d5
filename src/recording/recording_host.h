#pragma once
// What the storage manager needs of the recordings: which cameras record and how, the
// file each one writes, and a way to move a running recording onto a new file. The
// recording control implements it; the storage manager never touches captures itself.
#include <QString>
#include <QStringList>
#include <QVector>

namespace vc {

class RecordingHost {
public:
    static constexpr int kSlots = 16;

    enum class Recording {
        None,    // not recording (ready, not ready or disconnected)
        Manual,  // REC toggle red with the motion-record timer stopped: operator, record
                 // all, scheduler, sensor, remote command or the profile's RECORD
        Motion,  // a motion episode: REC red while the motion-record timer runs
    };

    virtual ~RecordingHost() = default;

    // How slot `slot` (0..15) records right now.
    virtual Recording recordingOf(int slot) const = 0;
    // The file the slot's capture writes now: a dated recording file, or the holding
    // file "~V<n>.avi" (".mp4") when a recording was started on it. Full path.
    virtual QString capFilename(int slot) const = 0;
    // Bytes written to that file so far; -1 when unknown.
    virtual qint64 capFileSize(int slot) const = 0;
    // Continues the slot's running recording in a new dated file under
    // `logFolder` + "video/" (the station's current log folder) and records the new
    // file in the Camera table, as a start of recording does. The capture finishes the file
    // written so far (it stays a complete, playable recording). Returns at once; it must
    // not wait for the capture on the main thread.
    virtual void startRecording(int slot, const QString &logFolder) = 0;

    // Recording files the captures have created and not closed yet, full paths: they must
    // not be deleted, whichever camera writes them.
    virtual QStringList openFiles() const = 0;
    // The log volume is full (or gone) and nothing closed is left to delete: the slot's
    // recording stops, its file closed complete, and is remembered to start again at
    // resumeAfterSpace; a recording a write error ended meanwhile is remembered too. True
    // when a running recording was stopped.
    virtual bool holdForSpace(int slot) = 0;
    // Whether a recording waits for room: held, or ended by the capture on a full disk.
    virtual bool waitingForSpace() const = 0;
    // The log volume has room again: every recording that waits for it starts again, as the
    // same kind. Returns the slots started (none may be left when the operator stopped them).
    virtual QVector<int> resumeAfterSpace() = 0;
};

}  // namespace vc
