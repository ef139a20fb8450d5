#pragma once
// Starting and stopping recordings. Every ready camera keeps a capture set up, paused on
// its holding file; a recording points it at a new dated file and resumes it, and stopping
// points it back at the holding file and pauses it.
//
// A capture that ended by itself (full disk, write or encoder error, lost source) is told in
// the log, repeats collapsed until a recording of the camera runs to its planned end, and
// is set up again at once (paused) and by the next start, whoever asks for it. A recording
// that ended because its camera stopped delivering pictures starts again when the pictures
// come back; one that ended on a full disk, or that the storage manager held for want of
// room, starts again when the storage manager finds room. A Camera row names only a file the
// capture has created.
#include <QObject>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

#include "camera/camera_slots.h"
#include "eventlog/repeat_collapser.h"
#include "recording/recording_host.h"

namespace vc {

class EventSink;
class InterfaceTexts;
class LogFolder;

class RecordingControl : public QObject, public RecordingHost {
    Q_OBJECT
public:
    RecordingControl(CameraSlots &cameras, const LogFolder &logFolder, const InterfaceTexts &texts, EventSink &events,
                     QObject *parent = nullptr);

    // Starts (or restarts onto a new file) the recording of camera n, setting its capture up
    // again first when it has ended. Its Camera row follows once the capture has created the
    // file. Leaves the REC state to the caller; false (and a log line) when the capture
    // cannot be set up: then nothing records and REC must stay off.
    bool startRecording(int n);
    // Ends the recording; the capture waits paused on the holding file.
    void stopRecording(int n);
    // The REC toggle of slot n: the operator's click, the record-all button, the scheduler,
    // the sensors and remote commands all come through here, with the slot's pending suffix.
    void toggleRecording(int n);
    // The record-all button: alternately starts every idle camera and stops every recording one.
    void toggleRecordAll();
    int recordAllDirection() const { return recordAllTag_; }
    // A capture ended by itself: the log is told (repeats collapsed), REC goes off, and a
    // recording cut off by a lost source is remembered to start again when it comes back.
    void handleCaptureEnd(int n, CaptureEndReason reason, const QString &message);

    // What the storage manager asks of the recordings.
    Recording recordingOf(int n) const override;
    QString capFilename(int n) const override;
    qint64 capFileSize(int n) const override;
    void startRecording(int n, const QString &logFolder) override;
    QStringList openFiles() const override;
    bool holdForSpace(int n) override;
    bool waitingForSpace() const override;
    QVector<int> resumeAfterSpace() override;

    // "video/V<n>_YYMMDD_HHMMSS.avi" (".mp4" when the camera records into MP4) under the log
    // folder, for a start at `when`.
    QString recordingFile(int n, const QDateTime &when) const;

private:
    void fileOpened(int n, const QString &file);
    void fileClosed(int n, const QString &file);
    // Starts a recording that waited (for its source or for room) as the kind it was.
    bool restart(int n, RecordingKind kind);
    void recordedAsPlanned(int n);
    void signalRestored(int n);
    void containerOverridden(int n, RecordingContainer used, const QString &codec);
    static QString endKey(int n, CaptureEndReason reason);

    CameraSlots &slots_;
    const LogFolder &logFolder_;
    const InterfaceTexts &texts_;
    EventSink &events_;
    RepeatCollapser repeats_;
    int recordAllTag_ = -1;
    // Per slot: recording files started whose Camera row waits for the capture to create
    // them; the file last given a row; a recording to start again when the source is back;
    // whether the capture ended by itself and is not set up.
    std::array<QStringList, CameraSlots::kCount> awaitingRow_;
    std::array<QString, CameraSlots::kCount> rowed_;
    std::array<std::optional<RecordingKind>, CameraSlots::kCount> resume_;
    // Recordings stopped or ended for want of room, to start again when there is some.
    std::array<std::optional<RecordingKind>, CameraSlots::kCount> resumeOnSpace_;
    // Recordings a write error ended, waiting to learn whether their volume was full or gone.
    std::array<std::optional<RecordingKind>, CameraSlots::kCount> cutByWriteError_;
    // Files each capture created and has not closed yet.
    std::array<QStringList, CameraSlots::kCount> open_;
    std::array<bool, CameraSlots::kCount> ended_{};
    // Per slot: the containers a recording was moved into, told once each.
    std::array<QList<RecordingContainer>, CameraSlots::kCount> containerTold_;
};

}  // namespace vc
