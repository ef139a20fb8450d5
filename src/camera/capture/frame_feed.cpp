/*
 * Holds the latest published picture under frameLock_ and a copy-on-write list of sinks under
 * sinkLock_. publish replaces the latest picture and JPEG by reference, then calls every sink that
 * wants frames from a copy of the list pointer taken under the lock. latest hands out new
 * references, so a reader keeps its picture after later publishes or a clear.
 */
#include "camera/capture/frame_feed.h"

#include <algorithm>

namespace vc {

FrameFeed::FrameFeed() : latest_(makeFrame()), latestJpeg_(makePacket()), sinks_(std::make_shared<SinkList>()) {}

FrameFeed::~FrameFeed() = default;

void FrameFeed::subscribe(std::shared_ptr<FrameSink> sink) {
    if (!sink) return;
    std::lock_guard lock(sinkLock_);
    // Copy, change, swap: a publish already iterating the old list sees it unchanged; the new sink
    // gets pictures from the next publish on.
    auto next = std::make_shared<SinkList>(*sinks_);
    next->push_back(std::move(sink));
    sinks_ = std::move(next);
}

void FrameFeed::unsubscribe(const FrameSink *sink) {
    std::lock_guard lock(sinkLock_);
    auto next = std::make_shared<SinkList>(*sinks_);
    // Removes every entry with that pointer; a pointer not subscribed leaves the list as it was.
    std::erase_if(*next, [sink](const std::shared_ptr<FrameSink> &s) { return s.get() == sink; });
    sinks_ = std::move(next);
}

FrameSnapshot FrameFeed::latest() const {
    FrameSnapshot snapshot;
    std::lock_guard lock(frameLock_);
    // No buffer means nothing published since construction or the last clear.
    if (!latest_->buf[0]) return snapshot;
    snapshot.picture = makeFrame();
    av_frame_ref(snapshot.picture.get(), latest_.get());
    if (latestJpeg_->size > 0) {
        snapshot.cameraJpeg = makePacket();
        av_packet_ref(snapshot.cameraJpeg.get(), latestJpeg_.get());
    }
    snapshot.cameraSize = cameraSize_;
    return snapshot;
}

bool FrameFeed::anySinkWants() const {
    std::shared_ptr<const SinkList> sinks;
    {
        std::lock_guard lock(sinkLock_);
        sinks = sinks_;
    }
    return std::any_of(sinks->begin(), sinks->end(), [](const auto &s) { return s->wantsFrames(); });
}

void FrameFeed::publish(const PublishedFrame &frame) {
    {
        std::lock_guard lock(frameLock_);
        av_frame_unref(latest_.get());
        av_frame_ref(latest_.get(), frame.picture);
        av_packet_unref(latestJpeg_.get());
        // The old JPEG was released above, so a picture without one leaves latestJpeg_ empty
        // rather than holding the previous picture's.
        if (frame.cameraJpeg) av_packet_ref(latestJpeg_.get(), frame.cameraJpeg);
        cameraSize_ = frame.cameraSize;
    }
    std::shared_ptr<const SinkList> sinks;
    {
        std::lock_guard lock(sinkLock_);
        sinks = sinks_;
    }
    // Sinks run with no lock held, so a sink may subscribe or unsubscribe from inside onFrame
    // without deadlock.
    for (const auto &sink : *sinks)
        if (sink->wantsFrames()) sink->onFrame(frame);
}

void FrameFeed::clear() {
    std::lock_guard lock(frameLock_);
    av_frame_unref(latest_.get());
    av_packet_unref(latestJpeg_.get());
    cameraSize_ = QSize();
}

}  // namespace vc
