#pragma once
// The thread of one connected camera ("cam03:capture"). Its loop reads as the list of
// steps each picture goes through:
//   read -> decode -> measure motion -> overlay -> record (encode or copy, write)
//   -> sound -> publish (the camera's FrameFeed and its sinks, frameArrived).
// A camera with a sub-stream: the loop reads and decodes the sub-stream (motion, tile, live
// stream); the main stream's packets, read on "camNN:main" (PacketReader), go into the
// recording at the record step, copied without decoding (decoded only for a recording that
// encodes). Losing either stream is losing the source.
// The control talks to it only through commands (queued here) and CameraShared.
#include <QDateTime>
#include <QString>
#include <array>
#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "camera/capture/audio_source.h"
#include "camera/capture/camera_shared.h"
#include "camera/capture/frame_decoder.h"
#include "camera/capture/overlay_painter.h"
#include "camera/capture/packet_reader.h"
#include "camera/capture/recorder.h"
#include "camera/capture/video_encoder.h"
#include "camera/capture/video_source.h"
#include "camera/motion/motion_detector.h"

namespace vc {

struct CaptureCommand {
    enum class Kind { Start, Pause, Resume, Stop, SetFile, SetOverlay, SetMask, Reformat };
    explicit CaptureCommand(Kind k) : kind(k) {}
    Kind kind;
    QString file;
    CaptureSetup setup;
    bool running = false;
    int captureId = 0;    // Start: the capture this worker reports ends of
    int generation = 0;   // Start, Resume, SetFile: the file generation capFileSize follows
    int index = 0;        // SetOverlay, SetMask
    TextOverlay overlay;
    MaskRect mask;
    QSize size;           // Reformat
};

// How the worker reports to its control; each call runs on the worker thread and must
// only post to the main thread.
struct WorkerEvents {
    std::function<void(int captureId, CaptureEndReason reason, const QString &message)> captureEnded;
    std::function<void(bool lost)> signal;
    std::function<void()> newFrame;  // sent with CameraShared::newFramePending set
    std::function<void(const QString &file)> fileClosed;  // a recording file is complete
    std::function<void(const QString &file)> fileOpened;  // a recording file was created
    // A recording went into another container than the one chosen (Recorder).
    std::function<void(RecordingContainer used, const QString &codec)> containerOverridden;
    // Why the source cannot be opened, each time that changes; None once it opens again.
    std::function<void(SourceProblem problem, const QString &text)> sourceProblem;
};

class CaptureWorker {
public:
    struct Config {
        QString threadName;
        CaptureDevice video;
        int videoInput = 0;
        QSize size;
        std::optional<CaptureDevice> audio;
        QString audioThreadName;
        // The same camera's smaller stream; empty for none. `video` is then its main stream.
        QString subStreamUrl;
        QString mainThreadName;
    };

    CaptureWorker(Config config, std::shared_ptr<CameraShared> shared, WorkerEvents events);
    ~CaptureWorker();  // asks the thread to stop and waits (it closes files complete)

    // Starts the thread once `predecessor` (a worker of the same control still closing its
    // files) has finished.
    void start(std::shared_ptr<CaptureWorker> predecessor);
    void requestStop() { thread_.request_stop(); }
    bool finished() const { return finished_.load(); }
    void push(CaptureCommand command);

private:
    void run(std::stop_token stop);
    // The steps.
    bool openSource(std::stop_token stop);
    bool readPicture(std::stop_token stop);
    bool decodePicture();
    void measureMotion();
    void drawOverlay();
    void record();
    void takeSound();
    void publish();
    // Around them.
    void applyCommands();
    void loseSignal(ReadStatus why);
    void reportProblem(const OpenFailure &failure);
    void waitBackOff(std::stop_token stop);
    void publishFileSize();
    bool openMainStream(std::stop_token stop, OpenFailure *failure);
    void closeMainStream();
    void recordMainStream();
    void publishMainPicture(const PacketReader::Item &item);
    int wantedLowres() const;
    void applyMasks();

    Config config_;
    std::shared_ptr<CameraShared> shared_;
    WorkerEvents events_;

    std::mutex commandLock_;
    std::deque<CaptureCommand> commands_;  // guarded by commandLock_
    std::atomic<bool> commandsWaiting_{false};

    // Worker-thread state.
    std::unique_ptr<VideoSource> source_;  // the sub-stream for a camera that has one
    // A camera with a sub-stream: its main stream, read by mainReader_ for the recording;
    // the packets taken with the latest sub-stream picture; a decoder for a recording that
    // encodes. Null without a sub-stream.
    std::unique_ptr<VideoSource> mainSource_;
    std::unique_ptr<PacketReader> mainReader_;
    std::deque<PacketReader::Item> mainPackets_;
    FrameDecoder mainDecoder_;
    FramePtr mainFrame_;
    bool publishingMain_ = false;  // the main stream's pictures are published (asked for)
    std::unique_ptr<AudioSource> audio_;
    bool sourceOpen_ = false, everOpened_ = false, lostReported_ = false;
    SourceProblem problem_ = SourceProblem::None;  // as last reported
    std::chrono::milliseconds backOff_{0};  // the last wait after a failed open; 0 after an open
    FrameDecoder decoder_;
    PacketPtr packet_;
    FramePtr frame_;
    MotionDetector motion_;
    bool measureDue_ = false;    // this picture is measured
    int64_t lastMeasureUs_ = 0;  // arrival of the picture last measured
    std::array<MaskRect, 10> masks_{};  // in video pixels; scaled for a reduced decode
    int maskScaleShift_ = 0;
    OverlayPainter overlay_;
    bool overlaid_ = false;
    Recorder recorder_;
    CaptureSetup setup_;  // of the capture set up, when recorder_.isSetUp()
    int captureId_ = 0, generation_ = 0;
    int64_t timeUs_ = 0;
    std::vector<int16_t> sound_;
    int64_t lastNotifyUs_ = 0;
    int64_t droppedBase_ = 0;

    std::shared_ptr<CaptureWorker> predecessor_;
    std::atomic<bool> finished_{false};
    std::jthread thread_;
};

}  // namespace vc
