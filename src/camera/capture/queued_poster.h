#pragma once
// Hands functions from worker threads to the thread of a QObject as queued calls. The
// object detaches in its destructor; from then on a late worker posts nothing, so no call
// reaches an object that is gone.
#include <QObject>
#include <mutex>
#include <utility>

#include "platform/hand_over.h"

namespace vc {

class QueuedPoster {
public:
    explicit QueuedPoster(QObject *target) : target_(target) {}

    template <class Fn>
    void post(Fn fn) {
        std::lock_guard lock(lock_);
        if (target_) postHandedOver(target_, std::move(fn));
    }
    void detach() {
        std::lock_guard lock(lock_);
        target_ = nullptr;
    }

private:
    std::mutex lock_;
    QObject *target_;  // guarded by lock_
};

}  // namespace vc
