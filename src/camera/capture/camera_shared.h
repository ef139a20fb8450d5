#pragma once
// What a camera's worker thread and its CaptureControl on the main thread share. The
// worker writes, the control reads; each field says how it is guarded. Only
// capture_control.cpp and capture_worker.cpp use it.
#include <QImage>
#include <QObject>
#include <QSize>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include "camera/capture/av_handles.h"

namespace vc {

class LiveStreamServer;

struct CameraShared {
    CameraShared() : latest(av_frame_alloc()), latestJpeg(av_packet_alloc()) {}
    ~CameraShared() {
        av_frame_free(&latest);
        av_packet_free(&latestJpeg);
    }

    // Published by the worker after each picture.
    std::atomic<int> motionLevel{0};
    std::atomic<bool> signalLost{false};
    std::atomic<int> width{0}, height{0};
    std::atomic<uint64_t> fileSize{0};  // (file generation << 48) | bytes of the current file
    std::atomic<int64_t> framesDecoded{0}, framesDropped{0}, framesWritten{0}, framesCopied{0};

    // The latest picture (overlays drawn) and, when the overlays left it untouched, the
    // camera's own JPEG of it.
    mutable std::mutex frameLock;
    AVFrame *latest;      // guarded by frameLock
    AVPacket *latestJpeg; // guarded by frameLock; empty when there is none

    // The tile's picture, produced by the worker at the view's size.
    mutable std::mutex displayLock;
    QSize displaySize;  // guarded by displayLock
    int displayFps = 15;  // guarded by displayLock
    QImage displayImage;  // guarded by displayLock
    std::atomic<bool> previewOn{false};

    // The live stream server while ServerMode is on.
    mutable std::mutex serverLock;
    std::shared_ptr<LiveStreamServer> server;  // guarded by serverLock
    std::atomic<int> serverQuality{100};

    // Signals to the control: queued calls on the main thread. `target` is cleared when
    // the control goes away, so a late worker posts nothing.
    std::mutex sinkLock;
    QObject *target = nullptr;  // guarded by sinkLock
    std::atomic<bool> newFramePending{false}, displayPending{false};

    void post(std::function<void()> fn) {
        std::lock_guard lock(sinkLock);
        if (target) QMetaObject::invokeMethod(target, std::move(fn), Qt::QueuedConnection);
    }
};

}  // namespace vc
