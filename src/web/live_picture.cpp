#include "web/live_picture.h"

#include <QMutex>
#include <algorithm>
#include <vector>

#include "camera/capture/frame_feed.h"
#include "camera/stream/jpeg_frame_sink.h"
#include "camera/stream/mjpeg_parts.h"

namespace vc {

struct LivePicture::State {
    struct Listener {
        QObject *object = nullptr;
        std::function<void()> call;
        std::shared_ptr<std::atomic<bool>> pending = std::make_shared<std::atomic<bool>>(false);
    };

    mutable QMutex lock;
    LiveJpeg latest;                  // guarded by lock
    std::vector<Listener> listeners;  // guarded by lock
    std::atomic<int> viewers{0};
    std::shared_ptr<JpegFrameSink> sink;

    void publish(const QByteArray &jpeg, int64_t timeUs) {
        if (jpeg.isEmpty()) return;  // a failed encode is no picture
        // The stream's part made here, once: every viewer's stream writes this one array.
        QByteArray part = mjpegPartHead(jpeg.size());
        part.reserve(part.size() + jpeg.size() + 2);
        part += jpeg;
        part += "\r\n";
        QMutexLocker locker(&lock);
        latest.bytes = jpeg;
        latest.part = std::move(part);
        latest.timeUs = timeUs;
        ++latest.sequence;
        // Posted under the lock: stopWatching takes it too, so no call is posted to a
        // listener that is being deleted.
        for (const Listener &l : listeners) {
            if (l.pending->exchange(true)) continue;
            auto pending = l.pending;
            auto call = l.call;
            QMetaObject::invokeMethod(l.object, [pending, call] {
                pending->store(false);
                call();
            }, Qt::QueuedConnection);
        }
    }
};

LivePicture::LivePicture(std::shared_ptr<FrameFeed> feed, int quality)
    : feed_(std::move(feed)), state_(std::make_shared<State>()) {
    // The sink holds the state, not this: a picture under way when the camera page goes
    // still has somewhere to go.
    std::weak_ptr<State> weak = state_;
    state_->sink = std::make_shared<JpegFrameSink>(
        [weak] {
            const auto s = weak.lock();
            return s && s->viewers.load() > 0;
        },
        [weak](const QByteArray &jpeg, int64_t timeUs) {
            if (auto s = weak.lock()) s->publish(jpeg, timeUs);
        },
        quality);
    feed_->subscribe(state_->sink);
}

LivePicture::~LivePicture() { feed_->unsubscribe(state_->sink.get()); }

LiveJpeg LivePicture::latest() const {
    QMutexLocker locker(&state_->lock);
    return state_->latest;
}

void LivePicture::startWatching(QObject *listener, std::function<void()> pictureArrived) {
    QMutexLocker locker(&state_->lock);
    state_->listeners.push_back({listener, std::move(pictureArrived)});
    ++state_->viewers;
}

void LivePicture::stopWatching(QObject *listener) {
    QMutexLocker locker(&state_->lock);
    auto &l = state_->listeners;
    const auto gone = std::remove_if(l.begin(), l.end(), [listener](const State::Listener &x) { return x.object == listener; });
    state_->viewers -= int(l.end() - gone);
    l.erase(gone, l.end());
}

int LivePicture::viewers() const { return state_->viewers.load(); }

void LivePicture::setQuality(int quality) { state_->sink->setQuality(std::clamp(quality, 1, 100)); }

}  // namespace vc
