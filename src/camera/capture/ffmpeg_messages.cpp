/*
 * Routes FFmpeg's log into the station's log. A process-wide callback collects each thread's
 * pieces into whole lines; deliver() names the camera from the thread name, counts its allowance
 * in the shared Hub and queues the line to the newest receiver. Receivers join the Hub's stack in
 * their constructor and leave it in their destructor, all under the Hub's lock.
 */
#include "camera/capture/ffmpeg_messages.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "camera/capture/thread_names.h"
#include "camera/capture/url_credentials.h"

extern "C" {
#include <libavutil/log.h>
}

namespace vc {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kWindow = std::chrono::minutes(1);
constexpr size_t kMaxLine = 2000;  // a longer line is cut: nothing FFmpeg says needs more

struct Allowance {
    Clock::time_point windowStart;
    int lines = 0;
};

struct Hub {
    std::mutex lock;
    std::vector<FfmpegMessages *> receivers;  // the last one gets the lines
    std::map<QString, Allowance> allowances;  // per camera
    std::atomic<bool> hasReceiver{false};
};

Hub &hub() {
    // Never destroyed: a thread may still log while the process ends.
    static Hub *h = new Hub;
    return *h;
}

// Hands a finished line to the receiver, within the camera's allowance.
void deliver(const std::string &text) {
    char threadName[16] = {};
    pthread_getname_np(pthread_self(), threadName, sizeof threadName);
    FfmpegLine line;
    line.camera = controlNameOfThread(QString::fromUtf8(threadName));
    Hub &h = hub();
    std::lock_guard lock(h.lock);
    if (h.receivers.empty()) return;
    Allowance &a = h.allowances[line.camera];
    const auto now = Clock::now();
    // Each camera's count restarts once a minute has passed since its window began.
    if (now - a.windowStart >= kWindow) a = Allowance{now, 0};
    if (a.lines > FfmpegMessages::kLinesPerMinute) return;
    if (a.lines++ == FfmpegMessages::kLinesPerMinute) line.limitReached = true;
    else line.text = QString::fromUtf8(text.data(), qsizetype(text.size()));
    FfmpegMessages *receiver = h.receivers.back();
    QMetaObject::invokeMethod(
        receiver,
        [receiver, line]() mutable {
            // Credentials are stripped on the receiver's thread, off the thread that logged.
            line.text = withoutCredentials(line.text);
            emit receiver->line(line);
        },
        Qt::QueuedConnection);
}

void logCallback(void *avcl, int level, const char *fmt, va_list args) {
    // Higher levels are more verbose, so only warnings and worse pass; without a receiver, nothing
    // is formatted or locked.
    if (level > AV_LOG_WARNING || !hub().hasReceiver.load(std::memory_order_relaxed)) return;
    // FFmpeg may build one line from several calls: the pieces wait here until its end.
    thread_local std::string prefix, pending;
    if (pending.empty()) {
        // The context name is read only when a new line starts, so all its pieces share the first
        // piece's prefix.
        prefix.clear();
        const AVClass *cls = avcl ? *static_cast<const AVClass *const *>(avcl) : nullptr;
        if (cls) {
            const char *name = cls->item_name ? cls->item_name(avcl) : cls->class_name;
            prefix = std::string("[") + (name ? name : "?") + "] ";
        }
    }
    char piece[1024];
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(piece, sizeof piece, fmt, copy);
    va_end(copy);
    // vsnprintf returns the full length even when it cut the piece, so at most 1023 bytes are
    // appended.
    if (n > 0) pending.append(piece, std::min<size_t>(size_t(n), sizeof piece - 1));
    // An over-long line is cut to kMaxLine and ended with a newline, so it is delivered now
    // instead of growing.
    if (pending.size() > kMaxLine) pending.resize(kMaxLine), pending.push_back('\n');
    size_t end;
    while ((end = pending.find('\n')) != std::string::npos) {
        std::string text = pending.substr(0, end);
        pending.erase(0, end + 1);
        while (!text.empty() && (text.back() == '\r' || text.back() == ' ')) text.pop_back();
        if (!text.empty()) deliver(prefix + text);
    }
}

}  // namespace

FfmpegMessages::FfmpegMessages(QObject *parent) : QObject(parent) {
    static const int registered = qRegisterMetaType<FfmpegLine>();
    (void)registered;
    install();
    Hub &h = hub();
    std::lock_guard lock(h.lock);
    h.receivers.push_back(this);
    h.hasReceiver.store(true);
}

FfmpegMessages::~FfmpegMessages() {
    Hub &h = hub();
    std::lock_guard lock(h.lock);
    std::erase(h.receivers, this);
    // The flag follows the stack, so the callback stops early once the last receiver is gone.
    h.hasReceiver.store(!h.receivers.empty());
}

void FfmpegMessages::install() {
    static std::once_flag once;
    std::call_once(once, [] {
        av_log_set_level(AV_LOG_WARNING);
        av_log_set_callback(&logCallback);
    });
}

}  // namespace vc
