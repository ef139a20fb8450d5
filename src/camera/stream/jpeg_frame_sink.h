#pragma once
// A camera's pictures as one JPEG each, shared by everyone who watches it: the camera's own
// JPEG passed through untouched when it sends one, otherwise the picture encoded once at the
// sink's quality, whatever the number of viewers. Runs on the capture thread (a FrameSink),
// and only while `wants` says someone watches, so an unwatched camera encodes nothing. The
// live stream port and the web console's live pictures both take their JPEGs from one.
#include <QByteArray>
#include <atomic>
#include <cstdint>
#include <functional>

#include "camera/capture/frame_feed.h"
#include "camera/capture/video_encoder.h"

namespace vc {

class JpegFrameSink : public FrameSink {
public:
    using Wants = std::function<bool()>;
    // The picture's JPEG and its arrival time (steady clock, microseconds).
    using Publish = std::function<void(const QByteArray &jpeg, int64_t timeUs)>;

    JpegFrameSink(Wants wants, Publish publish, int quality);

    void setQuality(int quality) { quality_.store(quality, std::memory_order_relaxed); }  // 1..100

    bool wantsFrames() const override { return wants_(); }
    void onFrame(const PublishedFrame &frame) override;

private:
    const Wants wants_;
    const Publish publish_;
    std::atomic<int> quality_;
    JpegEncoder encoder_;  // capture thread only
};

}  // namespace vc
