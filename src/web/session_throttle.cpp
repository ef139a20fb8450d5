#include "web/session_throttle.h"

#include <algorithm>

#include "camera/stream/peer_guard.h"

namespace vc {

namespace {

// The wait after `failures` failures in the window: none for the free ones, then doubling.
std::chrono::seconds waitAfter(int failures) {
    if (failures < LoginThrottle::kFreeFailures) return std::chrono::seconds(0);
    const int beyond = std::min(failures - LoginThrottle::kFreeFailures, 12);
    return std::min<std::chrono::seconds>(LoginThrottle::kFirstWait * (1LL << beyond), LoginThrottle::kLongestWait);
}

}  // namespace

QString LoginThrottle::keyOf(const QHostAddress &peer) {
    return PeerGuard::peerKey(peer);
}

void LoginThrottle::forgetOld(Clock::time_point now) {
    // Only a failure within the window counts, and a wait that is over counts no more than that.
    for (auto it = peers_.begin(); it != peers_.end();) {
        const Record &r = it->second;
        const Clock::duration keep = std::max<Clock::duration>(kWindow, waitAfter(r.failures));
        it = now - r.last > keep ? peers_.erase(it) : std::next(it);
    }
}

std::chrono::seconds LoginThrottle::waitFor(const QHostAddress &peer, Clock::time_point now) {
    forgetOld(now);
    const auto it = peers_.find(keyOf(peer));
    if (it == peers_.end()) return std::chrono::seconds(0);
    const auto wait = waitAfter(it->second.failures);
    const auto waited = std::chrono::duration_cast<std::chrono::seconds>(now - it->second.last);
    return waited >= wait ? std::chrono::seconds(0) : wait - waited;
}

int LoginThrottle::failed(const QHostAddress &peer, Clock::time_point now) {
    forgetOld(now);
    Record &r = peers_[keyOf(peer)];
    ++r.failures;
    r.last = now;
    return r.failures;
}

void LoginThrottle::succeeded(const QHostAddress &peer) {
    peers_.erase(keyOf(peer));
}

}  // namespace vc
