#include "platform/clock.h"

#include <memory>
#include <mutex>

namespace vc {
namespace {

// Capture workers read the clock (overlays, file names) while a test may replace it on the
// main thread: the source is swapped and read under a lock, and called outside it.
struct ClockSource {
    std::mutex lock;
    std::shared_ptr<const std::function<QDateTime()>> source;  // guarded by lock
};

ClockSource &clockSource() {
    static ClockSource instance;
    return instance;
}

}  // namespace

QDateTime Clock::now() {
    std::shared_ptr<const std::function<QDateTime()>> source;
    {
        std::lock_guard guard(clockSource().lock);
        source = clockSource().source;
    }
    return source && *source ? (*source)() : QDateTime::currentDateTime();
}

void Clock::setForTesting(std::function<QDateTime()> source) {
    auto replacement = source ? std::make_shared<const std::function<QDateTime()>>(std::move(source)) : nullptr;
    std::lock_guard guard(clockSource().lock);
    clockSource().source = std::move(replacement);
}

QString timeCode(const QDateTime &t) { return t.toString(QStringLiteral("yyyyMMddhhmmss")); }

}  // namespace vc
