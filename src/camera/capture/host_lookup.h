#pragma once
// The name lookup of a network camera's host with a deadline. getaddrinfo cannot be
// interrupted, so FFmpeg's interrupt callback does not cut a hanging lookup; the source asks
// here first. The lookup runs on a helper thread of its own while the caller waits at most
// until its deadline (or its stop); a lookup that outlives the wait finishes on its own, and
// the next attempt for the same host waits for that one instead of starting another, so a
// hung resolver costs one helper thread per camera, not one per retry.
//
// FFmpeg looks the name up again when it connects; that second lookup comes right after a
// successful first one and is answered from the resolver's cache in practice. A resolver
// that answers once and hangs at once after is the one case left without a deadline.
#include <chrono>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>

namespace vc {

class HostLookup {
public:
    enum class Result { Found, NotFound, TimedOut, Stopped };
    // Looks a host up: true when it has an address. Runs on the helper thread.
    using Resolver = std::function<bool(const std::string &host)>;

    explicit HostLookup(Resolver resolver = systemResolver);
    ~HostLookup();

    // Numeric addresses and empty hosts answer Found at once.
    Result lookUp(const std::string &host, std::chrono::steady_clock::time_point deadline, std::stop_token stop);

    static bool systemResolver(const std::string &host);

private:
    struct Pending;
    Resolver resolver_;
    std::shared_ptr<Pending> pending_;  // the last lookup started, maybe still running
};

}  // namespace vc
