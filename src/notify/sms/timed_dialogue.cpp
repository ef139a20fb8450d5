/*
 * Holds conversations as a queue of step queues. One single-shot timer drives runNext, which runs
 * one step and then arms the timer with that step's pause.
 */
#include "notify/sms/timed_dialogue.h"

namespace vc {

TimedDialogue::TimedDialogue(QObject *parent) : QObject(parent) {
    // A coarse timer may fire a few percent early; the modem's pauses are minimums.
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &TimedDialogue::runNext);
}

void TimedDialogue::enqueue(std::deque<Step> steps) {
    if (steps.empty()) return;
    queue_.push_back(std::move(steps));
    // While a step runs or a pause is pending, runNext arms the timer itself; a second start here
    // would cut that pause short.
    if (!running_ && !timer_.isActive()) timer_.start(0);
}

void TimedDialogue::then(Step step) {
    Q_ASSERT(running_ && !queue_.empty());
    queue_.front().push_front(std::move(step));
}

void TimedDialogue::runNext() {
    if (queue_.empty()) return;
    Step step = std::move(queue_.front().front());
    queue_.front().pop_front();
    running_ = true;
    const int pause = step();
    running_ = false;
    // A step that calls then() and returns End also drops the step it just added.
    if (pause == End) queue_.front().clear();
    if (queue_.front().empty()) queue_.pop_front();
    if (queue_.empty()) {
        emit idle();
        return;
    }
    timer_.start(qMax(0, pause));
}

}  // namespace vc
