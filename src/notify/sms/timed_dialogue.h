#pragma once
// Runs conversations with a serial device one after another. A conversation is a list of
// steps; each step does its writes and reads and says how long the line stays quiet before
// the next step. The waits are a timer, so the main thread never sleeps and other timers
// and events run meanwhile, while the bytes on the line keep their order and spacing.
#include <QObject>
#include <QTimer>
#include <deque>
#include <functional>

namespace vc {

class TimedDialogue : public QObject {
    Q_OBJECT
public:
    // What a step returns: the pause in milliseconds before the next step, or `End` to drop
    // the rest of its conversation.
    static constexpr int End = -1;
    using Step = std::function<int()>;

    explicit TimedDialogue(QObject *parent = nullptr);

    // Queues a conversation behind those already waiting.
    void enqueue(std::deque<Step> steps);
    // From inside a step: runs `step` right after the current one, before the steps that
    // were already queued in this conversation. Lets a conversation branch on what it read.
    void then(Step step);
    bool busy() const { return running_ || !queue_.empty(); }

signals:
    // The last queued conversation has ended.
    void idle();

private:
    void runNext();

    std::deque<std::deque<Step>> queue_;
    QTimer timer_;
    bool running_ = false;  // a step is executing right now
};

}  // namespace vc
