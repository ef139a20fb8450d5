/*
 * lookUp answers numeric and empty hosts at once. For a name it starts a detached helper thread
 * running the resolver, or reuses the one still running for the same host, then waits on the
 * shared Pending until it finishes, the deadline passes or stop is requested. The thread holds its
 * own reference to Pending, so a lookup outliving the wait, or this object, still writes to live
 * memory.
 */
#include "camera/capture/host_lookup.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <pthread.h>
#include <sys/socket.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace vc {

namespace {

// The helper starts with the name of the thread that started it ("cam03:capture"); it keeps
// the camera and takes its own role ("cam03:lookup").
void nameLookupThread() {
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    std::string own(name);
    // "cam03:capture" becomes "cam03:lookup"; a name without a colon keeps its whole text before
    // ":lookup".
    own = own.substr(0, own.find(':')) + ":lookup";
    // Cut to 15 characters because the thread name buffer holds 16 bytes including the terminator.
    pthread_setname_np(pthread_self(), own.substr(0, 15).c_str());
}

}  // namespace

struct HostLookup::Pending {
    std::string host;
    std::mutex lock;
    std::condition_variable_any done;
    bool finished = false;  // guarded by lock
    bool found = false;     // guarded by lock
};

HostLookup::HostLookup(Resolver resolver) : resolver_(std::move(resolver)) {}

HostLookup::~HostLookup() = default;

bool HostLookup::systemResolver(const std::string &host) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *result = nullptr;
    const int err = ::getaddrinfo(host.c_str(), nullptr, &hints, &result);
    // Only whether getaddrinfo succeeded matters; the addresses are freed unread.
    if (result) ::freeaddrinfo(result);
    return err == 0;
}

HostLookup::Result HostLookup::lookUp(const std::string &host, std::chrono::steady_clock::time_point deadline,
                                      std::stop_token stop) {
    // in6_addr is large enough for either address form.
    in6_addr numeric;
    if (host.empty() || ::inet_pton(AF_INET, host.c_str(), &numeric) == 1 ||
        ::inet_pton(AF_INET6, host.c_str(), &numeric) == 1)
        return Result::Found;

    bool running = false;
    // Only the last lookup started is remembered: a different host starts a new thread, and a
    // finished lookup for the same host is not reused but started afresh.
    if (pending_ && pending_->host == host) {
        std::lock_guard lock(pending_->lock);
        running = !pending_->finished;
    }
    if (!running) {
        auto pending = std::make_shared<Pending>();
        pending->host = host;
        // The resolver is copied into the thread so it never touches this object.
        std::thread([pending, resolver = resolver_] {
            nameLookupThread();
            const bool found = resolver(pending->host);
            std::lock_guard lock(pending->lock);
            pending->found = found;
            pending->finished = true;
            pending->done.notify_all();
        }).detach();
        pending_ = std::move(pending);
    }

    const std::shared_ptr<Pending> pending = pending_;
    std::unique_lock lock(pending->lock);
    // False means the predicate still fails at the deadline or at a stop; stop_requested tells the
    // two apart.
    if (!pending->done.wait_until(lock, stop, deadline, [&] { return pending->finished; }))
        return stop.stop_requested() ? Result::Stopped : Result::TimedOut;
    return pending->found ? Result::Found : Result::NotFound;
}

}  // namespace vc
