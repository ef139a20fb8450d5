// A volume that stops answering (a network mount named in VIGILCORE_VOLUMES whose server is
// gone) holds the storage worker only: the window's thread goes on.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "platform/main_thread_watchdog.h"
#include "recording/storage_manager.h"
#include "storage_fakes.h"
#include "support/test_core.h"
#include "support/wait.h"

namespace vc::test {
namespace {

// Free-space queries wait until the test lets them go (five seconds at most).
class HangingVolumes : public FakeVolumes {
public:
    qint64 freeBytes(const QString &root) const override {
        ++queries;
        std::unique_lock lock(lock_);
        released_.wait_for(lock, std::chrono::seconds(5), [this] { return answering_; });
        return FakeVolumes::freeBytes(root);
    }
    void answer() {
        {
            std::lock_guard lock(lock_);
            answering_ = true;
        }
        released_.notify_all();
    }
    mutable std::atomic<int> queries{0};

private:
    mutable std::mutex lock_;
    mutable std::condition_variable released_;
    bool answering_ = false;
};

TEST(StorageHungVolume, TheMainThreadGoesOnWhileTheLogVolumeHangs) {
    QTemporaryDir tmp;
    testing::TestCore ctx;
    ctx.folders = ProgramFolders::at(tmp.path());
    ctx.log.open(ctx.folders.database());
    HangingVolumes disks;
    disks.addDisk(QStringLiteral("/net/"), 5000);
    ctx.logFolder.set(QStringLiteral("/net/VCLog/"));
    FakeHost host;
    host.record(4, RecordingHost::Recording::Manual, QStringLiteral("/net/VCLog/~V4.avi"));
    StorageManager storage(seams(ctx), disks, &host);

    MainThreadWatchdog watchdog(100);
    std::vector<MainThreadStall> stalls;
    QObject::connect(&watchdog, &MainThreadWatchdog::stalled, [&](const MainThreadStall &s) { stalls.push_back(s); });
    // Stalls the main thread made by waiting itself; a machine too busy to give it a CPU
    // makes stalls of another kind.
    auto waitedOnSomething = [&] {
        return std::any_of(stalls.begin(), stalls.end(), [](const MainThreadStall &s) { return s.waitedMs() >= 100; });
    };
    int beats = 0;
    QTimer heartbeat;
    heartbeat.setObjectName(QStringLiteral("heartbeat"));
    QObject::connect(&heartbeat, &QTimer::timeout, [&] { ++beats; });
    heartbeat.start(10);

    storage.storageTimer.start(1);
    ASSERT_TRUE(vc::testing::waitUntil([&] { return disks.queries > 0; }));
    const int before = beats;
    ASSERT_TRUE(vc::testing::waitUntil([&] { return beats >= before + 50; }, 3000))
        << "the main thread's timers keep firing while the volume hangs";
    storage.storageTick();  // a tick while one hangs adds nothing
    EXPECT_TRUE(storage.tickRunning());
    EXPECT_EQ(disks.queries, 1);
    EXPECT_TRUE(host.starts.isEmpty()) << "the tick's main-thread part waits for the volume";
    EXPECT_FALSE(waitedOnSomething()) << watchdog.longestWait().text().toStdString();

    disks.answer();
    ASSERT_TRUE(vc::testing::waitUntil([&] { return !storage.tickRunning(); }));
    EXPECT_EQ(host.starts.size(), 1) << "the tick ends once the volume answers";
    EXPECT_FALSE(waitedOnSomething()) << watchdog.longestWait().text().toStdString();
    EXPECT_LT(watchdog.longestWaitMs(), 100) << watchdog.longestWait().text().toStdString();
    storage.storageTimer.stop();
}

}  // namespace
}  // namespace vc::test
