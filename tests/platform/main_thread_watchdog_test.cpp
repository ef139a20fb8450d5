#include "platform/main_thread_watchdog.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <vector>

#include "support/wait.h"

namespace vc {
namespace {

// A watchdog at 100 ms with its reports collected: the ended stalls from the signal, the
// onsets from the watchdog thread.
class WatchdogTest : public ::testing::Test {
protected:
    void SetUp() override {
        QObject::connect(&watchdog, &MainThreadWatchdog::stalled,
                         [this](const MainThreadStall &s) { stalls.push_back(s); });
        watchdog.setOnsetHandler([this](const MainThreadStall &) { ++onsets; });
    }
    // A single-shot timer of that name running `handler`, started now.
    void fireOnce(QTimer &timer, const char *name, std::function<void()> handler) {
        timer.setObjectName(QLatin1String(name));
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, handler);
        timer.start(1);
    }

    MainThreadWatchdog watchdog{100};
    std::vector<MainThreadStall> stalls;
    std::atomic<int> onsets{0};
};

TEST_F(WatchdogTest, ASlowTimerHandlerIsReportedWithTheTimersNameWhileItRunsAndWhenItEnds) {
    int onsetsWhileHeld = -1;
    QTimer slow;
    fireOnce(slow, "T_slow", [&] {
        QThread::msleep(300);
        onsetsWhileHeld = onsets;
    });

    ASSERT_TRUE(testing::waitUntil([&] { return !stalls.empty(); }, 3000));
    EXPECT_EQ(onsetsWhileHeld, 1) << "told while the main thread was still held";
    ASSERT_EQ(stalls.size(), 1u);
    EXPECT_EQ(stalls[0].what, QStringLiteral("Timer event to QTimer \"T_slow\""));
    EXPECT_GE(stalls[0].ms, 300);
    EXPECT_LT(stalls[0].ms, 2000);
    EXPECT_EQ(watchdog.stallCount(), 1);
    EXPECT_GE(watchdog.longestStretchMs(), 300);
    EXPECT_EQ(watchdog.longestStretch().what, stalls[0].what);
    // A sleep is a wait like a file or a device would make, not work.
    EXPECT_GE(stalls[0].waitedMs(), 250) << stalls[0].text().toStdString();
    EXPECT_LT(stalls[0].cpuMs, 50) << stalls[0].text().toStdString();
    EXPECT_GE(watchdog.longestWaitMs(), 250);
}

TEST_F(WatchdogTest, AHandlerThatComputesIsTimeOnACpuNotAWait) {
    QTimer busy;
    fireOnce(busy, "T_compute", [] {
        QElapsedTimer spin;
        spin.start();
        volatile quint64 sum = 0;
        while (spin.elapsed() < 200) sum = sum + 1;
    });

    ASSERT_TRUE(testing::waitUntil([&] { return !stalls.empty(); }, 3000));
    const MainThreadStall &s = stalls[0];
    EXPECT_EQ(s.what, QStringLiteral("Timer event to QTimer \"T_compute\""));
    EXPECT_GE(s.cpuMs + s.readyMs, 180) << s.text().toStdString();
    EXPECT_LT(s.waitedMs(), 50) << s.text().toStdString();
    EXPECT_LT(watchdog.longestWaitMs(), 50);
}

TEST_F(WatchdogTest, ShortHandlersOneAfterAnotherAreNoStall) {
    int runs = 0;
    QTimer busy;
    busy.setObjectName(QStringLiteral("T_busy"));
    QObject::connect(&busy, &QTimer::timeout, [&] {
        QThread::msleep(10);
        ++runs;
    });
    busy.start(0);  // back to back: the main thread is busy all the time, in short pieces

    ASSERT_TRUE(testing::waitUntil([&] { return runs >= 60; }, 5000));
    busy.stop();
    testing::waitUntil([] { return false; }, 100);
    EXPECT_GE(watchdog.longestStretchMs(), 10) << "the handlers were measured";
    // A machine too busy to give the main thread a CPU for a tenth of a second makes a
    // stall of its own; the handlers' own share never does.
    for (const MainThreadStall &s : stalls)
        EXPECT_LT(s.cpuMs + s.waitedMs(), 100) << s.text().toStdString();
    EXPECT_LT(watchdog.longestWaitMs(), 100) << watchdog.longestWait().text().toStdString();
}

// An event sent from inside a handler (a child added to an object) is part of that
// handler's stretch: it neither restarts the clock nor takes the stall's name.
TEST_F(WatchdogTest, EventsSentFromInsideAHandlerLeaveTheStallWithTheHandler) {
    QObject owner;
    owner.setObjectName(QStringLiteral("owner"));
    QTimer timer;
    fireOnce(timer, "T_named", [&] {
        QThread::msleep(80);
        new QObject(&owner);  // sends ChildAdded to the owner
        QThread::msleep(80);
    });

    ASSERT_TRUE(testing::waitUntil([&] { return !stalls.empty(); }, 3000));
    EXPECT_EQ(stalls[0].what, QStringLiteral("Timer event to QTimer \"T_named\""));
    EXPECT_GE(stalls[0].ms, 160);
}

// A handler that runs a nested event loop keeps the main thread answering: the loop's own
// waits end the stretches. What the handler does after the loop is its own stall, named
// after the handler (followed by the loop's last delivery when the loop ended inside one).
TEST_F(WatchdogTest, ANestedEventLoopIsNoStallButWorkAfterItIs) {
    int innerRuns = 0;
    QTimer inner;
    inner.setObjectName(QStringLiteral("T_inner"));
    QObject::connect(&inner, &QTimer::timeout, [&] { ++innerRuns; });
    bool done = false;
    QTimer outer;
    fireOnce(outer, "T_outer", [&] {
        QEventLoop loop;
        inner.start(10);
        QTimer::singleShot(400, &loop, &QEventLoop::quit);
        loop.exec();
        inner.stop();
        EXPECT_TRUE(stalls.empty()) << "the nested loop answered all along";
        EXPECT_EQ(watchdog.stallCount(), 0);
        QThread::msleep(250);
        done = true;
    });

    ASSERT_TRUE(testing::waitUntil([&] { return done && !stalls.empty(); }, 5000));
    EXPECT_GT(innerRuns, 10);
    ASSERT_EQ(stalls.size(), 1u);
    EXPECT_TRUE(stalls[0].what.startsWith(QStringLiteral("Timer event to QTimer \"T_outer\"")))
        << stalls[0].what.toStdString();
    EXPECT_GE(stalls[0].ms, 250);
    EXPECT_LT(stalls[0].ms, 400) << "the time inside the nested loop is not counted";
}

TEST(WatchdogSetting, TheEnvironmentSetsTheThreshold) {
    struct Case {
        const char *value;
        int expected;
    };
    const Case cases[] = {{"250", 250}, {"0", 0}, {"-5", 0}};
    for (const Case &c : cases) {
        qputenv("VIGILCORE_WATCHDOG_MS", c.value);
        EXPECT_EQ(MainThreadWatchdog::configuredThresholdMs(), c.expected) << c.value;
    }
    qunsetenv("VIGILCORE_WATCHDOG_MS");
#ifdef NDEBUG
    EXPECT_EQ(MainThreadWatchdog::configuredThresholdMs(), 0) << "off in a release build";
#else
    EXPECT_EQ(MainThreadWatchdog::configuredThresholdMs(), MainThreadWatchdog::kDefaultThresholdMs);
#endif
}

}  // namespace
}  // namespace vc
