#pragma once
// What the camera worker and the stream thread share: the latest JPEG and the counters the
// worker reads to decide whether to encode at all.
#include <QByteArray>
#include <QMutex>
#include <atomic>
#include <chrono>
#include <cstdint>

namespace vc {

class StreamHub;

struct FrameSlot {
    QMutex lock;
    QByteArray jpeg;                                   // guarded by lock
    std::uint64_t sequence = 0;                        // guarded by lock; 0 = no frame yet
    std::chrono::steady_clock::time_point publishedAt; // guarded by lock
    StreamHub *hub = nullptr;                          // guarded by lock; null while stopped
    bool notifyPending = false;                        // guarded by lock: a wake-up is queued

    std::atomic<int> viewers{0};          // streaming clients
    std::atomic<int> snapshotWaiters{0};  // /snapshot.jpg requests waiting for a frame
};

}  // namespace vc
