#pragma once
// A named worker thread for file and disk work the main thread must not wait on. Jobs run
// one after another in the order they were given; each job's answer is handed back to the
// thread of a QObject (the main thread) as a queued call, in the same order.
//
// The owner declares the worker after everything its jobs use, so the worker goes first:
// its destructor runs the jobs already given, then ends the thread. Answers still on their
// way then go with the QObject they were sent to, which the owner destroys as well.
#include <QMetaObject>
#include <QObject>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <type_traits>
#include <utility>

#include "platform/hand_over.h"

namespace vc {

class SerialWorker {
public:
    // `answersTo` lives on the thread that receives the answers; `name` (15 characters at
    // most) is the thread's name as `top -H` and debuggers show it.
    SerialWorker(QObject *answersTo, const char *name);
    ~SerialWorker();
    SerialWorker(const SerialWorker &) = delete;
    SerialWorker &operator=(const SerialWorker &) = delete;

    // Runs `work()` on the worker, then `answer(result)` on the answer thread.
    template <class Work, class Answer>
    void run(Work work, Answer answer) {
        QObject *target = answersTo_;
        enqueue([work = std::move(work), answer = std::move(answer), target]() mutable {
            auto result = work();
            postHandedOver(target, [answer = std::move(answer), result = std::move(result)]() mutable {
                answer(std::move(result));
            });
        });
    }
    // Runs `work()` on the worker, with no answer.
    void run(std::function<void()> work) { enqueue(std::move(work)); }

    // Blocks the calling thread until every job given so far has run (their answers may
    // still be on their way). For exit paths and tests only.
    void waitUntilDone();

private:
    void enqueue(std::function<void()> job);
    void loop(std::stop_token stop);

    QObject *const answersTo_;
    std::mutex lock_;
    std::condition_variable_any changed_;
    std::deque<std::function<void()>> jobs_;  // guarded by lock_
    bool busy_ = false;                       // guarded by lock_: a job is running
    std::jthread thread_;                     // last: starts once everything it reads exists
};

}  // namespace vc
