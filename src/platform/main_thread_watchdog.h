#pragma once
// Measures how long the main thread goes without getting back to its event loop, and says
// which event delivery held it. A stretch begins when the loop starts a delivery or wakes
// up and ends at the next one or when the loop waits for work; a stretch longer than the
// threshold is a stall. An event filter on the application notes, at the start of every
// delivery, the receiver's class and object name and the event type (a QTimer's timeout is
// a Timer event to the QTimer "T_R3"); a thread named "watchdog" looks at the stretch under
// way a few times per threshold, so a stall is told while it lasts (stderr), and once more
// with its whole length when it ends (the `stalled` signal, on the main thread).
//
// Nested event loops: deliveries are noted per loop level, so a stall after a nested loop
// names the delivery that ran the loop as well as the last one inside it; a nested loop
// that waits for work ends the stretch like the outer loop does. Events Qt sends from
// inside another delivery to announce a change (a child added, a widget moved, painted or
// polished) neither end the stretch nor take its name: both stay with the delivery that
// caused them.
//
// Each stretch is split by the scheduler's own account of the main thread (its CPU clock
// and /proc/.../schedstat, read at most once a millisecond, so within about a millisecond):
// time on a CPU, time ready to run but waiting for a CPU (a busy machine), and the rest,
// time the thread waited for something (a file, a disk, a device, a lock, a sleep): the
// figure that must stay small.
//
// Switched on by VIGILCORE_WATCHDOG_MS (the threshold in ms, "0" off); builds without
// NDEBUG run it at 100 ms unless told otherwise.
#include <QObject>
#include <QString>
#include <QVarLengthArray>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

class QThread;

namespace vc {

struct MainThreadStall {
    QString what;  // the delivery, outer loop levels first: "Timer event to QTimer \"T_R3\""
    qint64 ms = 0;  // how long the main thread was held (at the onset: so far)
    // Of that, on a CPU and ready but waiting for a CPU; -1 when unknown (at the onset, or
    // without /proc). The rest the thread waited for something else.
    qint64 cpuMs = -1;
    qint64 readyMs = -1;
    qint64 waitedMs() const { return cpuMs < 0 ? -1 : std::max<qint64>(0, ms - cpuMs - readyMs); }
    // The main thread's scheduler state and the kernel function it waited in at the onset,
    // as /proc shows them ("S futex_wait_queue", "D folio_wait_bit", "R"); empty when the
    // stall ended before the watchdog thread looked.
    QString state;
    // "312 ms (4 ms on a CPU, 300 ms ready for one), Timer event to QTimer \"T_R3\"".
    QString text() const;
};

class MainThreadWatchdog : public QObject {
    Q_OBJECT
public:
    static constexpr int kDefaultThresholdMs = 100;
    // The threshold VIGILCORE_WATCHDOG_MS asks for; without it kDefaultThresholdMs in a build
    // without NDEBUG, else 0 (off).
    static int configuredThresholdMs();

    // On the main thread, with the application in place: watches from now on.
    explicit MainThreadWatchdog(int thresholdMs, QObject *parent = nullptr);
    ~MainThreadWatchdog() override;

    int thresholdMs() const { return thresholdMs_; }
    // Stalls ended so far (longer than the threshold), the longest stretch of all (stall or
    // not), and the longest time the main thread waited for something else than a CPU within
    // one stretch; each with its stretch. Any thread.
    int stallCount() const { return stalls_.load(); }
    qint64 longestStretchMs() const { return longestNs_.load() / 1000000; }
    MainThreadStall longestStretch() const;
    qint64 longestWaitMs() const { return longestWaitNs_.load() / 1000000; }
    MainThreadStall longestWait() const;
    void resetStatistics();

    // Called on the watchdog thread when a stretch passes the threshold while the main thread
    // is still in it. Prints to stderr unless replaced; set it before the stall it should see.
    void setOnsetHandler(std::function<void(const MainThreadStall &)> handler);

signals:
    // A stall has ended; on the main thread, some time after.
    void stalled(const vc::MainThreadStall &stall);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Delivery {
        const char *className = nullptr;  // static text of the receiver's meta-object
        QString objectName;
        int eventType = 0;
    };
    enum class Mark { Delivery, Awake, Idle };
    struct ThreadClock {
        qint64 cpuNs = -1;    // on a CPU
        qint64 readyNs = -1;  // ready to run, waiting for a CPU
    };
    ThreadClock readClock();  // main thread
    static bool announcesChange(const QEvent *event);
    // Main thread: the stretch under way ends; a new one begins unless the loop goes idle.
    void mark(Mark kind, const QObject *receiver = nullptr, const QEvent *event = nullptr);
    QString describeLocked() const;  // lock_ held
    void watch(std::stop_token stop);

    const int thresholdMs_;
    const qint64 thresholdNs_;
    QThread *const mainThread_;
    int schedstat_ = -1;  // the main thread's /proc schedstat, -1 when there is none
    QString taskFolder_;  // the main thread's /proc folder, "/proc/self/task/<tid>/"

    // Main thread only.
    qint64 clockReadNs_ = 0;  // when readClock last read the file
    ThreadClock clock_;       // what it read
    ThreadClock sinceClock_;  // at the start of the stretch under way

    mutable std::mutex lock_;
    qint64 since_ = 0;     // guarded by lock_: steady-clock ns the stretch began, 0 when idle
    quint64 stretch_ = 0;  // guarded by lock_: number of the stretch under way
    QVarLengthArray<Delivery, 4> deliveries_;  // guarded by lock_: per loop level, outermost first
    std::function<void(const MainThreadStall &)> onset_;  // guarded by lock_
    MainThreadStall longest_;                              // guarded by lock_
    std::optional<quint64> onsetStretch_;                  // guarded by lock_: the stretch told of
    QString onsetState_;                                   // guarded by lock_: its state then
    MainThreadStall longestWait_;                          // guarded by lock_

    std::atomic<int> stalls_{0};
    std::atomic<qint64> longestNs_{0};
    std::atomic<qint64> longestWaitNs_{0};

    std::condition_variable_any wake_;
    std::jthread watcher_;  // last: starts once everything it reads exists
};

}  // namespace vc

Q_DECLARE_METATYPE(vc::MainThreadStall)
