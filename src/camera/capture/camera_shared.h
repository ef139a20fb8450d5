#pragma once
// What a camera's worker thread and its CaptureControl on the main thread share. The
// worker writes, the control reads; each field says how it is guarded. Only
// capture_control.cpp and capture_worker.cpp use it.
#include <QObject>
#include <atomic>
#include <memory>

#include "camera/capture/frame_feed.h"
#include "camera/capture/queued_poster.h"

namespace vc {

struct CameraShared {
    explicit CameraShared(QObject *control) : toControl(control) {}

    // Published by the worker after each picture.
    std::atomic<int> motionLevel{0};
    std::atomic<bool> signalLost{false};
    std::atomic<int> width{0}, height{0};
    std::atomic<int> motionWidth{0}, motionHeight{0};  // the picture the motion level was measured on
    // Written by the control: until this steady-clock time (µs) a camera with a sub-stream
    // decodes its main stream and publishes those pictures instead (a still, a large view).
    std::atomic<int64_t> fullPicturesUntilUs{0};
    std::atomic<uint64_t> fileSize{0};  // (file generation << 48) | bytes of the current file
    std::atomic<int64_t> framesDecoded{0}, framesDropped{0}, framesWritten{0}, framesCopied{0};

    // The pictures (thread-safe itself); its sinks are the clients of the camera.
    const std::shared_ptr<FrameFeed> frames = std::make_shared<FrameFeed>();

    // Signals to the control: queued calls on the main thread; detached when the control
    // goes away, so a late worker posts nothing.
    QueuedPoster toControl;
    std::atomic<bool> newFramePending{false};
};

}  // namespace vc
