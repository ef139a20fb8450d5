#pragma once
// One of the sixteen camera slots: its capture control `V<n>`, its live stream, its timers
// and its states.
// The states live here, in plain fields; the window paints them with their colours and
// every subsystem compares states, never colours.
#include <QObject>
#include <QString>
#include <QTimer>

#include "camera/capture/capture_control.h"
#include "camera/stream/stream_publisher.h"

namespace vc {

// Who started a running recording: the operator (REC, record-all, scheduler, sensors,
// remote commands) or the motion alarm, whose episode timer ends it.
enum class RecordingKind { Manual, Motion };

enum class LightState {
    Idle,    // not connected: disabled, failed to load, or released while being configured
    Live,    // connected, no motion on the last poll
    Motion,  // motion seen on the last poll of an armed camera
};

class CameraSlot : public QObject {
    Q_OBJECT
public:
    // devices: the station's catalogue, which outlives the slot.
    CameraSlot(int n, const DeviceCatalogue &devices, QObject *parent = nullptr);

    const int n;
private:
    // Declared before `stream`, which is built from it.
    CaptureControl capture_;  // object name "V<n>"
public:
    CaptureControl &capture() { return capture_; }
    const CaptureControl &capture() const { return capture_; }
    StreamPublisher stream;  // V's live stream, off until serverMode is set

    LightState light() const { return light_; }
    bool armed() const { return armed_; }
    bool recording() const { return recording_; }
    bool uploadOn() const { return uploadOn_; }
    // A recording that the motion alarm started and its episode's end will stop.
    bool isMotionRecording() const { return recording_ && recordingKind_ == RecordingKind::Motion; }
    bool isManualRecording() const { return recording_ && recordingKind_ == RecordingKind::Manual; }

    void setLight(LightState s);
    void setArmed(bool on);
    void setRecording(bool on, RecordingKind kind = RecordingKind::Manual);
    void setUploadOn(bool on);
    void setTitle(const QString &title);
    // The profile's TITLE; empty while no profile gave one.
    QString title() const { return title_; }

    // The motion poll of an armed camera (its timer, object name `T_arm<n>`), run by the arming control.
    void startMotionPolls(int firstAfterMs);
    // Starts polling at the last interval: a camera that polled before resumes at once.
    void resumeMotionPolls();
    // After the first poll, the next ones follow every `ms`.
    void pollMotionEvery(int ms);
    void stopMotionPolls();
    bool motionPollsRunning() const { return motionPoll_.isActive(); }
    int motionPollInterval() const { return motionPoll_.interval(); }

    // The motion episode (its timer, object name `T_R<n>`): the alarm keeps it running while motion
    // goes on; it ends the recording the alarm started.
    void startEpisode(int lengthMs);
    // Motion again: the full countdown starts over.
    void extendEpisode();
    void stopEpisode();
    bool episodeRunning() const { return episode_.isActive(); }
    int episodeLengthMs() const { return episode_.interval(); }
    int episodeRemainingMs() const { return episode_.remainingTime(); }

    // A note that the next REC toggle appends to its log line (" <SENSOR>", " <SCHEDULER>"),
    // set by whoever asks for the toggle and taken by it, whatever happens to the toggle.
    void setRecordingNote(const QString &note) { recordingNote_ = note; }
    QString takeRecordingNote();
    QString recordingNote() const { return recordingNote_; }

    // From the camera's profile: motion when 2 x level > threshold (M_SEN), and whether the
    // live FTP upload puts a new file per frame (FTP_APPEND) instead of overwriting one.
    int motionThreshold() const { return motionThreshold_; }
    bool uploadAppends() const { return uploadAppend_; }
    void setMotionThreshold(int threshold) { motionThreshold_ = threshold; }
    void setUploadAppends(bool on) { uploadAppend_ = on; }

    QString name() const { return capture_.objectName(); }  // "V<n>"

signals:
    void changed(int n);
    void motionPollDue(int n);
    void episodeTimedOut(int n);

private:
    // Every state change is announced once, so the window repaints only what changed.
    template <class T>
    void assign(T &field, const T &value) {
        if (field == value) return;
        field = value;
        emit changed(n);
    }

    LightState light_ = LightState::Idle;
    bool armed_ = false, recording_ = false, uploadOn_ = false;
    RecordingKind recordingKind_ = RecordingKind::Manual;
    QString title_;
    int motionThreshold_ = 0;
    bool uploadAppend_ = false;
    QTimer motionPoll_;
    QTimer episode_;
    QString recordingNote_;
};

class InterfaceTexts;

// The one name the operator meets for a camera, in the tile, the camera list and the log:
// its title, or the language's slot name (`L_t<n>`, "Camera 3") where no title is set.
QString cameraName(const CameraSlot &slot, const InterfaceTexts &texts);
QString slotName(int n, const InterfaceTexts &texts);

}  // namespace vc
