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
// Switched on by VIGILCORE_WATCHDOG_MS (the threshold in ms, "0" off); builds without
// NDEBUG run it at 100 ms unless told otherwise.
#include <QObject>
#include <QString>
#include <QVarLengthArray>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class QThread;

namespace vc {

struct MainThreadStall {
    QString what;  // the delivery, outer loop levels first: "Timer event to QTimer \"T_R3\""
    qint64 ms = 0;  // how long the main thread was held (at the onset: so far)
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
    // not) and the longest stall's description. Any thread.
    int stallCount() const { return stalls_.load(); }
    qint64 longestStretchMs() const { return longestNs_.load() / 1000000; }
    QString longestStretch() const;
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
    static bool announcesChange(const QEvent *event);
    // Main thread: the stretch under way ends; a new one begins unless the loop goes idle.
    void mark(Mark kind, const QObject *receiver = nullptr, const QEvent *event = nullptr);
    QString describeLocked() const;  // lock_ held
    void watch(std::stop_token stop);

    const int thresholdMs_;
    const qint64 thresholdNs_;
    QThread *const mainThread_;

    mutable std::mutex lock_;
    qint64 since_ = 0;     // guarded by lock_: steady-clock ns the stretch began, 0 when idle
    quint64 stretch_ = 0;  // guarded by lock_: number of the stretch under way
    QVarLengthArray<Delivery, 4> deliveries_;  // guarded by lock_: per loop level, outermost first
    std::function<void(const MainThreadStall &)> onset_;  // guarded by lock_
    QString longestWhat_;                                  // guarded by lock_

    std::atomic<int> stalls_{0};
    std::atomic<qint64> longestNs_{0};

    std::condition_variable_any wake_;
    std::jthread watcher_;  // last: starts once everything it reads exists
};

}  // namespace vc

Q_DECLARE_METATYPE(vc::MainThreadStall)
