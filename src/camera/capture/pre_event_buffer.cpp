#include "camera/capture/pre_event_buffer.h"

#include <cstring>

namespace vc {

PacketPtr PreEventBuffer::spare() {
    if (spares_.empty()) return makePacket();
    PacketPtr p = std::move(spares_.back());
    spares_.pop_back();
    return p;
}

void PreEventBuffer::recycle(Entry &e) {
    bytes_ -= e.packet->size;
    av_packet_unref(e.packet.get());
    if (spares_.size() < 64) spares_.push_back(std::move(e.packet));
}

void PreEventBuffer::pushVideo(const AVPacket *packet, int64_t timeUs, bool key) {
    if (lengthUs_ <= 0) return;
    if (entries_.empty() && !key) return;  // the buffer always begins with a key frame
    PacketPtr p = spare();
    if (av_packet_ref(p.get(), packet) < 0) return;
    bytes_ += p->size;
    entries_.push_back(Entry{std::move(p), timeUs, true, key});
    trim(timeUs);
}

void PreEventBuffer::pushAudio(const int16_t *samples, int count, int64_t timeUs) {
    if (lengthUs_ <= 0 || count <= 0) return;
    PacketPtr p = spare();
    if (av_new_packet(p.get(), count * 2) < 0) return;
    std::memcpy(p->data, samples, size_t(count) * 2);
    bytes_ += p->size;
    entries_.push_back(Entry{std::move(p), timeUs, false, true});
    trim(timeUs);
}

void PreEventBuffer::trim(int64_t nowUs) {
    // Drop from the front while the next key frame still starts early enough (or while
    // over the byte limit), so the buffer always begins with a key frame.
    for (;;) {
        size_t nextKey = 1;
        while (nextKey < entries_.size() && !(entries_[nextKey].video && entries_[nextKey].key)) ++nextKey;
        if (nextKey >= entries_.size()) break;
        const bool tooOld = entries_[nextKey].timeUs <= nowUs - lengthUs_;
        if (!tooOld && bytes_ <= maxBytes_) break;
        for (size_t i = 0; i < nextKey; ++i) {
            recycle(entries_.front());
            entries_.pop_front();
        }
    }
    // Leading sound without a picture before it is of no use.
    while (!entries_.empty() && !entries_.front().video) {
        recycle(entries_.front());
        entries_.pop_front();
    }
}

std::deque<PreEventBuffer::Entry> PreEventBuffer::take() {
    std::deque<Entry> out;
    out.swap(entries_);
    bytes_ = 0;
    return out;
}

void PreEventBuffer::clear() {
    while (!entries_.empty()) {
        recycle(entries_.front());
        entries_.pop_front();
    }
    bytes_ = 0;
}

}  // namespace vc
