/*
 * start launches a jthread that reads packets from the source into a bounded queue, each stamped
 * with its arrival time; take drains the queue under the lock and reports the stream's status,
 * which run sets once a read ends in anything but a packet or a stop.
 */
#include "camera/capture/packet_reader.h"

#include <chrono>

#include "camera/capture/thread_names.h"

namespace vc {

void PacketReader::start(VideoSource *source) {
    // Stopping first ensures one reading thread at a time and no packets left over from a previous
    // source.
    stop();
    // Resets the status so take after a restart reports the stream as running.
    status_.store(int(ReadStatus::Packet));
    thread_ = std::jthread([this, source](std::stop_token stop) { run(stop, source); });
    nameThread(thread_, threadName_);
}

void PacketReader::stop() {
    if (thread_.joinable()) {
        thread_.request_stop();
        thread_.join();
    }
    std::lock_guard lock(lock_);
    queue_.clear();
}

void PacketReader::run(std::stop_token stop, VideoSource *source) {
    using namespace std::chrono;
    while (!stop.stop_requested()) {
        PacketPtr packet = makePacket();
        const ReadStatus status = source->read(stop, packet.get());
        // A stop is not a drop: the status stays Packet.
        if (status == ReadStatus::Stopped) return;
        if (status != ReadStatus::Packet) {
            status_.store(int(status));
            return;
        }
        const int64_t now = duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
        std::lock_guard lock(lock_);
        // A full queue loses its oldest packet, so the newest kMaxQueued remain.
        if (queue_.size() >= kMaxQueued) queue_.pop_front();
        queue_.push_back(Item{std::move(packet), now});
    }
}

bool PacketReader::take(std::deque<Item> &out, ReadStatus *why) {
    // The status first: packets queued before a drop are still taken with it.
    const auto status = ReadStatus(status_.load());
    {
        std::lock_guard lock(lock_);
        for (Item &item : queue_) out.push_back(std::move(item));
        queue_.clear();
    }
    // Returns false on every call after a drop until start runs again.
    if (status == ReadStatus::Packet) return true;
    if (why) *why = status;
    return false;
}

}  // namespace vc
