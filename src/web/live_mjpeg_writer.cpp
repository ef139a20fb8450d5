/*
 * Paces one viewer's stream. The constructor registers pictureArrived with the LivePicture and
 * sends the current picture if it is fresh. pictureArrived sends at once when nothing written is
 * untaken, and otherwise marks waiting_; drained sends once the backlog reaches zero. sendLatest
 * always sends the newest picture.
 */
#include "web/live_mjpeg_writer.h"

#include <chrono>

#include "web/live_picture.h"

namespace vc {

LiveMjpegWriter::LiveMjpegWriter(std::shared_ptr<LivePicture> picture, Write write, Backlog backlog, QObject *parent)
    : QObject(parent), picture_(std::move(picture)), write_(std::move(write)), backlog_(std::move(backlog)) {
    picture_->startWatching(this, [this] { pictureArrived(); });
    const LiveJpeg now = picture_->latest();
    const int64_t nowUs = std::chrono::duration_cast<std::chrono::microseconds>(
                              std::chrono::steady_clock::now().time_since_epoch()).count();
    if (!now.isNull() && nowUs - now.timeUs < kFreshUs) sendLatest();
}

LiveMjpegWriter::~LiveMjpegWriter() { picture_->stopWatching(this); }

void LiveMjpegWriter::pictureArrived() {
    if (backlog_() > 0) {
        waiting_ = true;
        return;
    }
    sendLatest();
}

void LiveMjpegWriter::drained() {
    if (waiting_ && backlog_() == 0) sendLatest();
}

void LiveMjpegWriter::sendLatest() {
    waiting_ = false;
    const LiveJpeg jpeg = picture_->latest();
    if (jpeg.isNull() || jpeg.sequence == sentSequence_) return;
    // Counts the pictures passed over. For example, with 7 sent and 10 now latest, 8 and 9 add 2
    // to skipped_.
    if (sentSequence_ != 0 && jpeg.sequence > sentSequence_ + 1) skipped_ += int(jpeg.sequence - sentSequence_ - 1);
    sentSequence_ = jpeg.sequence;
    // One write per picture, of the part every viewer shares: over TLS each write becomes
    // records and a send of its own.
    if (write_(jpeg.part)) ++sent_;
}

}  // namespace vc
