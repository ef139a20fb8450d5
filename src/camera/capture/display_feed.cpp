/*
 * Turns the camera's published pictures into a ready-to-paint image for a tile view. The inner
 * Sink subscribes to the FrameFeed and runs on the capture thread, rate-limiting, scaling and
 * storing each picture under displayLock. The view's thread sets size and rate, reads the stored
 * image, and is told of a new one by a queued displayFrameReady.
 */
#include "camera/capture/display_feed.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "camera/capture/frame_feed.h"
#include "camera/capture/queued_poster.h"

namespace vc {

// Runs on the capture thread; shares only its locked fields with the view's thread.
class DisplayFeed::Sink : public FrameSink {
public:
    explicit Sink(DisplayFeed *owner) : owner_(owner), poster(owner) {}

    bool wantsFrames() const override {
        if (!previewOn.load(std::memory_order_relaxed)) return false;
        std::lock_guard lock(displayLock);
        // Below 2 pixels either way, including the empty size that turns pictures off, nothing is
        // made.
        return size.width() >= 2 && size.height() >= 2;
    }

    void onFrame(const PublishedFrame &frame) override {
        QSize wanted;
        int rate;
        {
            std::lock_guard lock(displayLock);
            wanted = size;
            rate = fps;
        }
        // At most fps pictures a second: at fps 15 the gap is 66666 µs, so a picture 40000 µs
        // after the last one kept is skipped.
        if (frame.timeUs - lastUs < 1000000 / rate) return;
        lastUs = frame.timeUs;
        QImage picture(wanted, QImage::Format_RGB32);
        uint8_t *data[4] = {picture.bits(), nullptr, nullptr, nullptr};
        int stride[4] = {int(picture.bytesPerLine()), 0, 0, 0};
        if (!scaler.convert(frame.picture, data, stride, wanted.width(), wanted.height(), AV_PIX_FMT_RGB32,
                            SWS_FAST_BILINEAR))
            return;
        {
            std::lock_guard lock(displayLock);
            image = std::move(picture);
        }
        // Only one notice is in flight; the flag is cleared on the owner's thread just before the
        // signal, so a later picture posts again.
        if (!pending.exchange(true))
            poster.post([this] {
                pending.store(false);
                emit owner_->displayFrameReady();
            });
    }

    DisplayFeed *const owner_;  // used only on its own thread, by the posted calls
    QueuedPoster poster;
    std::atomic<bool> previewOn{false}, pending{false};
    mutable std::mutex displayLock;
    QSize size;       // guarded by displayLock
    int fps = 15;     // guarded by displayLock
    QImage image;     // guarded by displayLock
    // Capture thread only.
    CachedScaler scaler;
    int64_t lastUs = 0;
};

DisplayFeed::DisplayFeed(std::shared_ptr<FrameFeed> frames, QObject *parent)
    : QObject(parent), frames_(std::move(frames)), sink_(std::make_shared<Sink>(this)) {
    frames_->subscribe(sink_);
}

DisplayFeed::~DisplayFeed() {
    sink_->poster.detach();
    frames_->unsubscribe(sink_.get());
}

bool DisplayFeed::preview() const { return sink_->previewOn.load(); }
void DisplayFeed::setPreview(bool on) { sink_->previewOn.store(on); }

void DisplayFeed::setDisplaySize(QSize size, int fps) {
    std::lock_guard lock(sink_->displayLock);
    sink_->size = size;
    // The clamp keeps the rate within 1 to 30, which also keeps the division in onFrame off zero;
    // 60 becomes 30.
    sink_->fps = std::clamp(fps, 1, 30);
}

QImage DisplayFeed::displayFrame() const {
    std::lock_guard lock(sink_->displayLock);
    return sink_->image;
}

}  // namespace vc
