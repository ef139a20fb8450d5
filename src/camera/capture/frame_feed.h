#pragma once
// A camera's pictures as its capture thread publishes them: the latest one for whoever asks
// (stills, frameImage) and every new one for the subscribed sinks (the live stream, the
// tile picture). Sinks run on the capture thread, so what they do costs the camera's own
// thread and never the main thread.
#include <QSize>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "camera/capture/av_handles.h"

namespace vc {

// One picture as it is published; valid during the sink call only.
struct PublishedFrame {
    const AVFrame *picture = nullptr;      // overlays drawn; may be decoded at half the camera's size
    const AVPacket *cameraJpeg = nullptr;  // the camera's own JPEG of it; null when none or an overlay changed it
    QSize cameraSize;                      // the camera's size
    int64_t timeUs = 0;                    // arrival time, steady clock
};

// The latest picture, held by reference (taking one copies no pixels). Any thread may keep
// and use it: it stays valid after the camera moves on or disconnects.
struct FrameSnapshot {
    FramePtr picture;      // null before the first picture
    PacketPtr cameraJpeg;  // null when there is none
    QSize cameraSize;
    bool isNull() const { return !picture; }
};

class FrameSink {
public:
    virtual ~FrameSink() = default;
    // Called on the capture thread for every picture; onFrame only when wantsFrames is true,
    // so a sink nobody looks at costs nothing.
    virtual bool wantsFrames() const = 0;
    virtual void onFrame(const PublishedFrame &frame) = 0;
};

class FrameFeed {
public:
    FrameFeed();
    ~FrameFeed();
    FrameFeed(const FrameFeed &) = delete;
    FrameFeed &operator=(const FrameFeed &) = delete;

    // Any thread. The feed keeps a reference to each sink: a call already under way when
    // unsubscribe returns finishes on a sink that is still alive.
    void subscribe(std::shared_ptr<FrameSink> sink);
    void unsubscribe(const FrameSink *sink);
    FrameSnapshot latest() const;
    // Whether any sink wants pictures now (someone watches the camera).
    bool anySinkWants() const;
    void clear();  // a new connection: no picture until its first arrives

    // The capture thread: the new latest picture, then every sink that wants it.
    void publish(const PublishedFrame &frame);

private:
    using SinkList = std::vector<std::shared_ptr<FrameSink>>;

    mutable std::mutex frameLock_;
    FramePtr latest_;       // guarded by frameLock_
    PacketPtr latestJpeg_;  // guarded by frameLock_; empty when there is none
    QSize cameraSize_;      // guarded by frameLock_

    // Replaced as a whole on every change, so a publish takes one reference and no lock
    // while it calls the sinks.
    mutable std::mutex sinkLock_;
    std::shared_ptr<const SinkList> sinks_;  // guarded by sinkLock_
};

}  // namespace vc
