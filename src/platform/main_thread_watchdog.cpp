/*
 * Tracks each stretch of main-thread work between event-loop marks and reports any that pass the
 * threshold. The application event filter and the main dispatcher's aboutToBlock and awake signals
 * all call mark, which ends the stretch under way, keeps the longest records and starts the next
 * one. Under lock_ it also keeps a stack of deliveries per loop level. The watchdog thread wakes a
 * few times per threshold, reads since_ and stretch_ under the same lock, and calls the onset
 * handler once per stretch that is still running past the threshold. A stall that ends is emitted
 * later from the main thread's event loop.
 */
#include "platform/main_thread_watchdog.h"

#include <fcntl.h>
#include <pthread.h>
#include <time.h>
#include <unistd.h>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QMetaEnum>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace vc {
namespace {

// Monotonic nanoseconds; both threads compare their readings against since_, so they must share
// this clock.
qint64 steadyNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// valueToKey gives null for types outside the enum, such as the application's own event types,
// which become "type 1000".
QString eventTypeName(int type) {
    const char *key = QMetaEnum::fromType<QEvent::Type>().valueToKey(type);
    return key ? QString::fromLatin1(key) : QStringLiteral("type %1").arg(type);
}

void printOnset(const MainThreadStall &stall) {
    std::fprintf(stderr, "vigilcore: the main thread has been held for %lld ms so far (%s): %s\n",
                 static_cast<long long>(stall.ms), stall.state.toLocal8Bit().constData(),
                 stall.what.toLocal8Bit().constData());
}

// "S futex_wait_queue": the state letter of /proc/.../stat and the wait channel.
QString taskState(const QString &taskFolder) {
    QFile stat(taskFolder + QStringLiteral("stat"));
    // An empty folder means the watchdog was built off the main thread, so there is no task to
    // describe.
    if (taskFolder.isEmpty() || !stat.open(QIODevice::ReadOnly)) return QString();
    const QByteArray line = stat.readAll();
    // The command name sits in parentheses and may itself contain ')' or spaces, so the state
    // letter is found two characters after the last ')'.
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0 || close + 2 >= line.size()) return QString();
    QString state = QString(QLatin1Char(line[close + 2]));
    QFile wchan(taskFolder + QStringLiteral("wchan"));
    if (wchan.open(QIODevice::ReadOnly)) {
        const QByteArray where = wchan.readAll().trimmed();
        // The kernel shows "0" while the thread is running, which says nothing, so only a real
        // wait channel is added.
        if (!where.isEmpty() && where != "0") state += u' ' + QString::fromLatin1(where);
    }
    return state;
}

constexpr qint64 kClockReadGapNs = 1000000;  // the schedstat file is read at most once a ms

}  // namespace

QString MainThreadStall::text() const {
    QString t = QString::number(ms) + QStringLiteral(" ms");
    if (cpuMs >= 0) t += QStringLiteral(" (%1 ms on a CPU, %2 ms ready for one)").arg(cpuMs).arg(readyMs);
    if (!state.isEmpty()) t += QStringLiteral(" [") + state + u']';
    return t + QStringLiteral(", ") + what;
}

int MainThreadWatchdog::configuredThresholdMs() {
    bool ok = false;
    const int asked = qEnvironmentVariableIntValue("VIGILCORE_WATCHDOG_MS", &ok);
    // A negative value turns the watchdog off like "0"; text that is not a number falls through to
    // the build's default.
    if (ok) return std::max(0, asked);
#ifdef NDEBUG
    return 0;
#else
    return kDefaultThresholdMs;
#endif
}

// A threshold of 0 or less becomes 1 ms, so every comparison against thresholdNs_ has a positive
// bound.
MainThreadWatchdog::MainThreadWatchdog(int thresholdMs, QObject *parent)
    : QObject(parent),
      thresholdMs_(std::max(1, thresholdMs)),
      thresholdNs_(qint64(thresholdMs_) * 1000000),
      mainThread_(QCoreApplication::instance() ? QCoreApplication::instance()->thread() : QThread::currentThread()),
      onset_(printOnset) {
    // Registered so stalled can carry the stall over queued connections to other threads.
    qRegisterMetaType<vc::MainThreadStall>();
    // Opened on the main thread: the file of the main thread from now on.
    if (QThread::currentThread() == mainThread_) {
        // /proc/thread-self and gettid both name the calling thread, so both are only right on the
        // main thread; anywhere else schedstat_ stays -1 and the CPU and ready splits are reported
        // as unknown.
        schedstat_ = ::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);
        taskFolder_ = QStringLiteral("/proc/self/task/%1/").arg(::gettid());
    }
    if (QCoreApplication *app = QCoreApplication::instance()) app->installEventFilter(this);
    if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance(mainThread_)) {
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] { mark(Mark::Idle); },
                Qt::DirectConnection);
        connect(dispatcher, &QAbstractEventDispatcher::awake, this, [this] { mark(Mark::Awake); },
                Qt::DirectConnection);
    }
    watcher_ = std::jthread([this](std::stop_token stop) { watch(stop); });
    pthread_setname_np(watcher_.native_handle(), "watchdog");
}

MainThreadWatchdog::~MainThreadWatchdog() {
    if (QCoreApplication *app = QCoreApplication::instance()) app->removeEventFilter(this);
    // Assigning an empty jthread requests a stop, which also ends the pending wait_for at once,
    // and joins the thread before the members it reads are destroyed.
    watcher_ = {};
    if (schedstat_ >= 0) ::close(schedstat_);
}

MainThreadStall MainThreadWatchdog::longestStretch() const {
    std::lock_guard lock(lock_);
    return longest_;
}

MainThreadStall MainThreadWatchdog::longestWait() const {
    std::lock_guard lock(lock_);
    return longestWait_;
}

void MainThreadWatchdog::resetStatistics() {
    std::lock_guard lock(lock_);
    stalls_ = 0;
    longestNs_ = 0;
    longestWaitNs_ = 0;
    longest_ = {};
    longestWait_ = {};
}

MainThreadWatchdog::ThreadClock MainThreadWatchdog::readClock() {
    if (schedstat_ < 0) return {};
    char text[96];
    // pread from offset 0 reads the file afresh each time on the same descriptor, with no seek in
    // between.
    const ssize_t n = ::pread(schedstat_, text, sizeof text - 1, 0);
    if (n <= 0) return {};
    text[n] = 0;
    // The second figure is the time ready but not running; the first (time on a CPU) lags
    // by up to a scheduler tick for a running thread, so the CPU clock gives that.
    char *next = nullptr;
    // Only skips the first figure; next then points at the ready time.
    std::strtoll(text, &next, 10);
    timespec cpu{};
    if (::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu) != 0) return {};
    ThreadClock c;
    // For example 2 s and 500 ns on the CPU clock give 2000000500 ns.
    c.cpuNs = qint64(cpu.tv_sec) * 1000000000 + cpu.tv_nsec;
    c.readyNs = std::strtoll(next, nullptr, 10);
    return c;
}

void MainThreadWatchdog::setOnsetHandler(std::function<void(const MainThreadStall &)> handler) {
    std::lock_guard lock(lock_);
    onset_ = std::move(handler);
}

bool MainThreadWatchdog::eventFilter(QObject *watched, QEvent *event) {
    // Returns false, so the event always goes on to its receiver.
    if (!announcesChange(event)) mark(Mark::Delivery, watched, event);
    return false;
}

// Sent by Qt from inside the delivery that made the change, never by the event loop itself.
bool MainThreadWatchdog::announcesChange(const QEvent *event) {
    // Spontaneous events come from the system through the loop, so they always start a new
    // stretch.
    if (event->spontaneous()) return false;
    switch (event->type()) {
    case QEvent::ChildAdded:
    case QEvent::ChildPolished:
    case QEvent::ChildRemoved:
    case QEvent::ParentChange:
    case QEvent::ParentAboutToChange:
    case QEvent::ThreadChange:
    case QEvent::DynamicPropertyChange:
    case QEvent::Polish:
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::ShowToParent:
    case QEvent::HideToParent:
    case QEvent::Paint:
    case QEvent::ZOrderChange:
    case QEvent::Enter:
    case QEvent::Leave:
    case QEvent::HoverEnter:
    case QEvent::HoverLeave:
    case QEvent::HoverMove:
    case QEvent::FontChange:
    case QEvent::PaletteChange:
    case QEvent::StyleChange:
    case QEvent::EnabledChange:
    case QEvent::ActivationChange:
    case QEvent::WindowStateChange:
    case QEvent::WindowTitleChange:
    case QEvent::WindowIconChange:
    case QEvent::ModifiedChange:
    case QEvent::LayoutDirectionChange:
    case QEvent::LocaleChange:
    case QEvent::LanguageChange:
    case QEvent::ToolTipChange:
    case QEvent::CursorChange:
    case QEvent::ContentsRectChange:
    case QEvent::PlatformSurface:
    case QEvent::WinIdChange:
    case QEvent::ScreenChangeInternal:
    case QEvent::ApplicationFontChange:
    case QEvent::ApplicationPaletteChange:
        return true;
    default:
        return false;
    }
}

void MainThreadWatchdog::mark(Mark kind, const QObject *receiver, const QEvent *event) {
    // The dispatcher's signals of another thread's loop are not the main thread's business.
    if (kind != Mark::Delivery && QThread::currentThread() != mainThread_) return;
    const int level = mainThread_->loopLevel();
    std::optional<MainThreadStall> ended;
    {
        std::lock_guard lock(lock_);
        // Read under the lock: a stretch the watchdog thread has told of ends no earlier.
        const qint64 now = steadyNs();
        // Marks less than a millisecond apart reuse the last reading, which bounds the /proc
        // reads.
        if (now - clockReadNs_ >= kClockReadGapNs) {
            clock_ = readClock();
            clockReadNs_ = now;
        }
        if (since_ != 0) {
            const qint64 length = now - since_;
            const bool known = clock_.cpuNs >= 0 && sinceClock_.cpuNs >= 0;
            const qint64 cpuNs = known ? clock_.cpuNs - sinceClock_.cpuNs : -1;
            const qint64 readyNs = known ? clock_.readyNs - sinceClock_.readyNs : -1;
            // The rest of the stretch: 312 ms long with 4 ms on a CPU and 300 ms ready gives 8 ms
            // waited. It is clamped at 0 because the two clocks are read at slightly different
            // moments.
            const qint64 waitedNs = known ? std::max<qint64>(0, length - cpuNs - readyNs) : 0;
            // Built lazily, so the delivery text is only put together when a record is actually
            // kept.
            const auto stretch = [&] {
                return MainThreadStall{describeLocked(), length / 1000000, known ? cpuNs / 1000000 : -1,
                                       known ? readyNs / 1000000 : -1};
            };
            // The atomics are written only under lock_, so a relaxed load is enough here, while
            // the getters read them without the lock.
            if (length > longestNs_.load(std::memory_order_relaxed)) {
                longestNs_ = length;
                longest_ = stretch();
            }
            if (waitedNs > longestWaitNs_.load(std::memory_order_relaxed)) {
                longestWaitNs_ = waitedNs;
                longestWait_ = stretch();
            }
            if (length > thresholdNs_) {
                ended = stretch();
                // The /proc state is carried over only when the watchdog thread has finished
                // telling of this very stretch.
                if (onsetStretch_ == stretch_) ended->state = onsetState_;
            }
        }
        ++stretch_;
        // An Idle mark only ends a stretch; with since_ at 0 the watchdog thread ignores the time
        // spent waiting for work.
        since_ = kind == Mark::Idle ? 0 : now;
        sinceClock_ = clock_;
        // What ran at this level or in a nested loop that has since ended is over; the
        // deliveries of outer levels are still running, each waiting in a nested loop.
        if (deliveries_.size() > level) deliveries_.resize(level);
        if (kind == Mark::Delivery) {
            // A delivery at loop level 1 grows the list to two slots; slot 0 keeps a null class
            // name, which describeLocked skips.
            deliveries_.resize(level + 1);
            deliveries_[level] =
                Delivery{receiver->metaObject()->className(), receiver->objectName(), int(event->type())};
        }
    }
    if (!ended) return;
    // Atomic, so it is counted outside the lock.
    ++stalls_;
    // Told from the event loop, not from inside the delivery that is just starting.
    QMetaObject::invokeMethod(this, [this, stall = *ended] { emit stalled(stall); }, Qt::QueuedConnection);
}

// Outer levels come first, joined by " > ", such as "Timer event to QTimer \"T_R3\" > Paint event
// to …".
QString MainThreadWatchdog::describeLocked() const {
    QStringList parts;
    for (const Delivery &d : deliveries_) {
        if (!d.className) continue;
        QString part = eventTypeName(d.eventType) + QStringLiteral(" event to ") + QLatin1String(d.className);
        if (!d.objectName.isEmpty()) part += QStringLiteral(" \"") + d.objectName + u'"';
        parts.append(part);
    }
    // This covers a stretch begun by an awake mark with no delivery noted.
    return parts.isEmpty() ? QStringLiteral("the event loop itself") : parts.join(QStringLiteral(" > "));
}

void MainThreadWatchdog::watch(std::stop_token stop) {
    // A threshold of 100 ms gives 25 ms, 1 ms gives 2 ms and 1000 ms gives 50 ms.
    const auto period = std::chrono::milliseconds(std::clamp(thresholdMs_ / 4, 2, 50));
    std::optional<quint64> told;  // the stretch whose onset was told
    std::unique_lock lock(lock_);
    while (!stop.stop_requested()) {
        // The predicate is never true, so only the timeout or a stop request ends the wait.
        wake_.wait_for(lock, stop, period, [] { return false; });
        // told keeps one stretch from being reported twice.
        if (stop.stop_requested() || since_ == 0 || told == stretch_) continue;
        const qint64 held = steadyNs() - since_;
        if (held <= thresholdNs_) continue;
        told = stretch_;
        MainThreadStall stall{describeLocked(), held / 1000000};
        // The handler is copied and called with the lock released, so the handler and the /proc
        // reads never hold up mark on the main thread.
        const auto handler = onset_;
        lock.unlock();
        stall.state = taskState(taskFolder_);
        if (handler) handler(stall);
        lock.lock();
        // Set only after the handler returns; a stretch that ended before this gets no state.
        onsetStretch_ = told;
        onsetState_ = stall.state;
    }
}

}  // namespace vc
