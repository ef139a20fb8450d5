#pragma once
// The last seconds of a camera in compressed form, for a recording that should begin a
// little before the motion that started it. It holds references to packets (the camera's
// JPEG or H.264, or the recording encoder's output for raw cameras) and sound; memory is
// bounded by the length and by a byte limit, and nothing is decoded or encoded here.
#include <cstdint>
#include <deque>
#include <vector>

#include "camera/capture/av_handles.h"

namespace vc {

class PreEventBuffer {
public:
    struct Entry {
        PacketPtr packet;
        int64_t timeUs = 0;  // arrival, steady clock
        bool video = true;
        bool key = false;
    };

    explicit PreEventBuffer(int64_t maxBytes = 16 << 20) : maxBytes_(maxBytes) {}
    void setLength(int seconds) { lengthUs_ = int64_t(seconds) * 1000000; }
    int64_t lengthUs() const { return lengthUs_; }
    // Keeps a reference to the packet (video) or a copy (sound samples).
    void pushVideo(const AVPacket *packet, int64_t timeUs, bool key);
    void pushAudio(const int16_t *samples, int count, int64_t timeUs);
    // Everything from the oldest key frame that still covers the length, in order; the
    // buffer is empty afterwards.
    std::deque<Entry> take();
    void clear();
    int64_t bytes() const { return bytes_; }
    size_t size() const { return entries_.size(); }
    bool hasKeyFrame() const {
        for (const Entry &e : entries_)
            if (e.video && e.key) return true;
        return false;
    }
    int64_t frontTimeUs() const { return entries_.empty() ? 0 : entries_.front().timeUs; }

private:
    void trim(int64_t nowUs);
    PacketPtr spare();
    void recycle(Entry &e);

    std::deque<Entry> entries_;
    std::vector<PacketPtr> spares_;  // reused packet structures: no allocation per picture
    int64_t lengthUs_ = 3000000;
    int64_t maxBytes_;
    int64_t bytes_ = 0;
};

}  // namespace vc
