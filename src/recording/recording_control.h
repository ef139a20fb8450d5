#pragma once
// Starting and stopping recordings. Every ready camera keeps a capture set up, paused on
// its holding file; a recording points it at a new dated file and resumes it, and stopping
// points it back at the holding file and pauses it.
#include <QObject>
#include <QString>

#include "recording/recording_host.h"

namespace vc {

class CameraSlots;
class EventSink;
class InterfaceTexts;
class LogFolder;

class RecordingControl : public QObject, public RecordingHost {
    Q_OBJECT
public:
    RecordingControl(CameraSlots &cameras, const LogFolder &logFolder, const InterfaceTexts &texts, EventSink &events,
                     QObject *parent = nullptr);

    // Starts (or restarts onto a new file) the recording of camera n and adds its Camera
    // row. Leaves the REC state to the caller.
    void StartRecording(int n);
    // Ends the recording; the capture waits paused on the holding file.
    void StopRecording(int n);
    // The REC toggle of slot n: the operator's click, the record-all button, the scheduler,
    // the sensors and remote commands all come through here, with the slot's pending suffix.
    void P_rec0Click(int n);
    // The record-all button: alternately starts every idle camera and stops every recording one.
    void SB_recordClick();
    int recordAllDirection() const { return recordAllTag_; }
    // A capture ended by itself (disk full, write error, lost source).
    void V0CaptureEnd(int n);

    // What the storage manager asks of the recordings.
    Recording recordingOf(int n) const override;
    QString CapFilename(int n) const override;
    qint64 GetCapFileSize(int n) const override;
    void StartRecording(int n, const QString &logFolder) override;

    // "video/V<n>_YYMMDD_HHMMSS.avi" under the log folder, for a start at `when`.
    QString recordingFile(int n, const QDateTime &when) const;

private:
    CameraSlots &slots_;
    const LogFolder &logFolder_;
    const InterfaceTexts &texts_;
    EventSink &events_;
    int recordAllTag_ = -1;
};

}  // namespace vc
