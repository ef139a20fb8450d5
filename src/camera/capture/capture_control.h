#pragma once
// CaptureControl: one camera's capture session on the main thread (object name "V<n>" or
// "Preview"). It connects the device chosen in `choices`, starts and stops one worker thread
// per connection ("cam03:capture"), runs the capture states and answers every question at
// once from what the worker publishes: motion level, latest picture, file size, frame size.
//
// The worker reads the source, decodes each picture once, measures motion, draws the text
// overlays, encodes (or copies the camera's own packets) and writes the recording file, then
// publishes the picture to the camera's FrameFeed. Clients of the pictures subscribe there:
// the tile picture (display()), the live stream (StreamPublisher), stills (StillWriter on a
// snapshot). Nothing here waits on a device, an encoder or a file: commands go to the worker
// through a queue, results come back as atomics, the feed and queued signals.
//
// A capture has three states: none, running (writing) and paused (set up, not writing).
// A file name set while paused or running is used from the next resumeCapture on; the
// earlier file is closed complete. While paused with preSeconds > 0 the worker keeps the
// compressed pictures of the last seconds and writes them first when it resumes.
//
// Colours are 0x00BBGGRR integers, as the settings and profiles keep them.
#include <QElapsedTimer>
#include <QImage>
#include <QObject>
#include <QRect>
#include <QSize>
#include <QString>
#include <array>
#include <memory>
#include <vector>

#include "camera/capture/capture_choices.h"
#include "camera/capture/capture_types.h"
#include "camera/capture/display_feed.h"
#include "camera/capture/source_problem.h"

namespace vc {

struct CameraShared;
class CaptureWorker;
class CachedScaler;
class DeviceCatalogue;
class FrameFeed;
class StillWriter;

// How the last capture ended by itself (reason None while none has).
struct CaptureEnd {
    CaptureEndReason reason = CaptureEndReason::None;
    QString message;
};

class CaptureControl : public QObject {
    Q_OBJECT
public:
    // name: the object name ("V3", "Preview"); it also names the worker thread. devices: the
    // station's catalogue, which outlives the control; indexes in `choices` point into it.
    CaptureControl(const QString &name, const DeviceCatalogue &devices, QObject *parent = nullptr);
    ~CaptureControl() override;  // ends any capture with a complete file

    // Devices and inputs are read at the next connect, codecs, quality and pre-event
    // seconds at the next startCapture.
    CaptureChoices choices;

    // true starts the worker: it opens the device and delivers live pictures (retrying a
    // device or file source with back-off 1 s to 30 s, a network camera 0.25 s to 1.5 s);
    // false stops it. Never blocks.
    bool isConnected() const { return worker_ != nullptr; }
    void setConnected(bool on);
    // True while a connected source delivers no pictures (dropped, retrying).
    bool isSignalLost() const;
    // How long the source has delivered no pictures, in ms; -1 while it delivers.
    qint64 awayMs() const { return away_.isValid() ? away_.elapsed() : -1; }
    // Why the connected source could not be opened at its latest attempt (None while it
    // delivers, before the first attempt and while disconnected), and the source's own words.
    SourceProblem sourceProblem() const { return sourceProblem_; }
    QString sourceProblemDetail() const { return sourceProblemDetail_; }

    // Frame size for the device. Devices reopen at the new size; network streams and files
    // keep their own (true, nothing changes). False for a size out of 16..8192.
    bool setVideoFormat(int width, int height);
    QSize videoFormat() const;  // the size in use (the requested one until the first picture)

    // Capture.
    // The name set last (after resumeCapture: the file written). Once the worker has created
    // the file, its name with the suffix of the container actually used (an H.265 camera
    // records into MP4 whatever was chosen).
    QString capFilename() const { return capFilename_; }
    void setCapFilename(const QString &path);
    // False when not connected, no file name or no codec chosen. `paused`: set up without
    // writing, as after pauseCapture, so the file is not even created until resumeCapture.
    bool startCapture(bool paused = false);
    void pauseCapture();
    void resumeCapture();
    void stopCapture();
    bool isCapturing() const { return capturing_; }
    qint64 capFileSize() const;  // bytes written to the current file
    CaptureStats captureStats() const;
    CaptureEnd lastEnd() const { return lastEnd_; }

    // Text drawn into the recorded and the shown picture; index 0..9; text "TIME" shows
    // the local time; an empty text removes the overlay.
    void setTextOverlay(int index, const QString &text, int x, int y, const QString &fontName,
                        int fontSize, quint32 textColor, quint32 backColor);

    // Motion level 0..100 of the latest picture (0 while disconnected). Masks are rectangles
    // in video pixels, index 0..9; a width or height of 0 masks nothing.
    int motionLevelNow() const;
    // The size of the pictures the motion level is measured on: the sub-stream's for a camera
    // that has one, else the camera's (halved or an eighth where the decode is reduced);
    // empty before the first measure or while disconnected.
    QSize motionMeasureSize() const;
    // A camera with a sub-stream publishes the sub-stream's pictures. Asked for its full
    // pictures (a still to be taken, a large single view), it decodes its main stream for the
    // next `ms` and publishes those instead, from the main stream's next key frame on; the
    // motion measure stays on the sub-stream. Ask again before the time runs out to go on.
    // Changes nothing for a camera without a sub-stream (its pictures are its full ones).
    void askFullPictures(int ms);
    void setMotionMask(int index, int left, int top, int width, int height);
    QRect motionMask(int index) const;  // as set last, in video pixels (empty when out of range)

    // Writes the latest picture as JPEG through a StillWriter (the camera's own JPEG
    // untouched when there is no overlay); false when there is no picture or the file cannot
    // be written. On this thread: a worker writes from frames()->latest() instead.
    bool saveFrameJpeg(const QString &file, int quality);
    // The latest picture at the camera's full size (a null image before the first one).
    QImage frameImage() const;

    // The pictures as the worker publishes them; subscribe a FrameSink to receive each one.
    std::shared_ptr<FrameFeed> frames() const;
    // The tile view's picture of this camera (Preview and the size the view asks for).
    DisplayFeed &display() { return display_; }

signals:
    // The latest picture changed; at most at the display rate (25 a second), never queued up.
    void frameArrived();
    // A capture ended without being asked (disk full, write error, source lost); the file
    // is complete. isCapturing is false from here on.
    void captureEnd(vc::CaptureEndReason reason, const QString &message);
    void signalLost();
    void signalRestored();
    // sourceProblem() changed: once per change while the worker retries, None when the
    // source opens again or the control disconnects.
    void sourceProblemChanged(vc::SourceProblem problem, const QString &detail);
    // A recording file was closed complete (stopped, switched, split or ended by a failure):
    // from now on it may be copied or sent.
    void fileCompleted(const QString &file);
    // A recording file was created and its header written: from now on it exists. Reported
    // before any end of the capture that wrote it.
    void fileOpened(const QString &file);
    // A recording goes into another container than `choices.container` because the stream
    // cannot go into that one (`codec`: the copied or encoded codec's FFmpeg name). Once per
    // startCapture at most.
    void containerOverridden(vc::RecordingContainer used, const QString &codec);

private:
    void reapWorkers();
    void setSourceProblem(SourceProblem problem, const QString &detail);
    const CaptureDevice *chosenVideoDevice() const;
    const CaptureDevice *chosenAudioDevice() const;

    const DeviceCatalogue &devices_;
    QSize requestedSize_{640, 480};
    QString capFilename_;  // the name set last
    QString workerFile_;   // the file the worker writes or will write (paused or running)
    bool capturing_ = false;
    bool running_ = false;
    int captureId_ = 0;       // tells a late end report of an earlier capture apart
    int fileGeneration_ = 0;  // which file capFileSize reports
    int workerSerial_ = 0;    // tells reports of a disconnected worker apart
    QElapsedTimer away_;      // runs from the signal's loss to its return
    std::array<TextOverlay, 10> overlays_{};
    std::array<QRect, 10> masks_{};
    CaptureEnd lastEnd_;
    SourceProblem sourceProblem_ = SourceProblem::None;
    QString sourceProblemDetail_;

    std::shared_ptr<CameraShared> shared_;   // what the worker publishes; outlives both
    DisplayFeed display_;
    std::shared_ptr<CaptureWorker> worker_;  // null while disconnected
    std::vector<std::shared_ptr<CaptureWorker>> retired_;  // disconnected, still closing files
    std::unique_ptr<CachedScaler> frameScaler_;  // frameImage, main thread
    std::unique_ptr<StillWriter> stillWriter_;   // saveFrameJpeg, main thread
};

}  // namespace vc
