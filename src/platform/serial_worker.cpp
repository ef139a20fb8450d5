#include "platform/serial_worker.h"

#include <pthread.h>

namespace vc {

SerialWorker::SerialWorker(QObject *answersTo, const char *name) : answersTo_(answersTo) {
    thread_ = std::jthread([this](std::stop_token stop) { loop(stop); });
    pthread_setname_np(thread_.native_handle(), name);
}

SerialWorker::~SerialWorker() {
    thread_.request_stop();
    if (thread_.joinable()) thread_.join();
}

void SerialWorker::enqueue(std::function<void()> job) {
    {
        std::lock_guard lock(lock_);
        jobs_.push_back(std::move(job));
    }
    changed_.notify_all();
}

void SerialWorker::waitUntilDone() {
    std::unique_lock lock(lock_);
    changed_.wait(lock, [this] { return jobs_.empty() && !busy_; });
}

void SerialWorker::loop(std::stop_token stop) {
    std::unique_lock lock(lock_);
    for (;;) {
        // A stop request ends the thread only once the jobs already given have run.
        changed_.wait(lock, stop, [this] { return !jobs_.empty(); });
        if (jobs_.empty()) return;
        std::function<void()> job = std::move(jobs_.front());
        jobs_.pop_front();
        busy_ = true;
        lock.unlock();
        job();
        job = nullptr;  // what the job held goes here, not under the lock
        lock.lock();
        busy_ = false;
        changed_.notify_all();
    }
}

}  // namespace vc
