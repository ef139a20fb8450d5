#pragma once
// Short jobs for Qt's shared thread pool (a file copied or measured, a device's ioctls, a
// thumbnail made): work that may wait on a disk or a device, with nothing to keep in order.
// The hand-over to the pool's thread is marked for ThreadSanitizer (platform/hand_over.h).
#include <QThreadPool>
#include <functional>
#include <utility>

#include "platform/hand_over.h"

namespace vc {

template <class Job>
void runOnPool(Job job) {
    QThreadPool *pool = QThreadPool::globalInstance();
    handOverSent(pool);
    pool->start(std::function<void()>([parcel = HandedOver<Job>{pool, std::move(job)}]() mutable {
        Job run = takeHandedOver(parcel);
        run();
    }));
}

}  // namespace vc
