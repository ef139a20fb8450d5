#pragma once
// The main stream of a camera that also has a sub-stream. Its packets are read on a thread of
// their own ("camNN:main") into a bounded queue, which the capture worker empties after each
// sub-stream picture: the worker's loop keeps the sub-stream's pace (motion, tile, live
// stream) while the main stream's packets, read at theirs, go into the recording as they
// are. Opening the source is the worker's (its deadline, its failure report); reading is
// this thread's until the stream drops or the worker stops it.
#include <QString>
#include <atomic>
#include <deque>
#include <mutex>
#include <thread>

#include "camera/capture/av_handles.h"
#include "camera/capture/video_source.h"

namespace vc {

class PacketReader {
public:
    struct Item {
        PacketPtr packet;
        int64_t timeUs = 0;  // arrival, on the steady clock
    };

    explicit PacketReader(QString threadName) : threadName_(std::move(threadName)) {}
    ~PacketReader() { stop(); }
    PacketReader(const PacketReader &) = delete;
    PacketReader &operator=(const PacketReader &) = delete;

    // Reads `source` (opened; it stays its owner's) until stop() or until it drops.
    void start(VideoSource *source);
    // Asks the thread to stop and waits for it (a read ends within the source's deadline,
    // at once through its stop token). The queue is emptied.
    void stop();
    // Moves the packets read since the last call into `out`, oldest first. False once the
    // stream has dropped (`why`: Lost or Gone); the packets before the drop are still given.
    bool take(std::deque<Item> &out, ReadStatus *why);
    bool running() const { return thread_.joinable(); }

private:
    void run(std::stop_token stop, VideoSource *source);

    // About eight seconds of a 25 fps camera: the worker empties the queue at least at the
    // sub-stream's rate, so only a stalled worker reaches it; then the oldest packets go.
    static constexpr size_t kMaxQueued = 200;

    QString threadName_;
    std::mutex lock_;
    std::deque<Item> queue_;  // guarded by lock_
    std::atomic<int> status_{int(ReadStatus::Packet)};  // Lost or Gone once the stream drops
    std::jthread thread_;
};

}  // namespace vc
