#pragma once
// Hands functions from worker threads to the thread of a QObject as queued calls. The
// object detaches in its destructor; from then on a late worker posts nothing, so no call
// reaches an object that is gone.
#include <QMetaObject>
#include <QObject>
#include <functional>
#include <mutex>

namespace vc {

class QueuedPoster {
public:
    explicit QueuedPoster(QObject *target) : target_(target) {}

    void post(std::function<void()> fn) {
        std::lock_guard lock(lock_);
        if (target_) QMetaObject::invokeMethod(target_, std::move(fn), Qt::QueuedConnection);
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
