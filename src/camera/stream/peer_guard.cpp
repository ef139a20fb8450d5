/*
 * Counts connections per peer and in total, and tracks login failures per peer to decide the delay
 * and logging of each refusal. Each admit needs a matching release to keep the counts right. The
 * map is pruned only from failed(), once it exceeds 1024 peers.
 */
#include "camera/stream/peer_guard.h"

#include <algorithm>

namespace vc {

namespace {
// Beyond this many remembered peers, the ones with nothing open and no recent failure go.
constexpr std::size_t kPruneAbove = 1024;
}  // namespace

QString PeerGuard::peerKey(const QHostAddress &address) {
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    if (isV4) return QHostAddress(v4).toString();
    return address.toString();
}

bool PeerGuard::admit(const QString &peer) {
    if (total_ >= limits_.total) return false;
    // A record is created for a new peer even when the caps then refuse it.
    Record &r = peers_[peer];
    if (r.connections >= limits_.perPeer) return false;
    ++r.connections;
    ++total_;
    return true;
}

void PeerGuard::release(const QString &peer) {
    auto it = peers_.find(peer);
    // An unknown peer or one with no open connections is ignored, so counts never go negative.
    if (it == peers_.end() || it->second.connections == 0) return;
    --it->second.connections;
    --total_;
}

PeerGuard::Refusal PeerGuard::failed(const QString &peer, Clock::time_point now) {
    if (peers_.size() > kPruneAbove) prune(now);
    Record &r = peers_[peer];
    if (r.failures > 0 && now - r.lastFailure > limits_.forgetAfter) r.failures = 0;
    ++r.failures;
    ++r.unreported;
    r.lastFailure = now;
    Refusal out;
    const int beyond = r.failures - limits_.freeFailures;
    // With defaults (3 free, 1 s step, 10 s cap): the 5th failure waits 2000 ms; the 14th would
    // wait 11 s, capped to 10 s.
    if (beyond > 0) out.delay = std::min(limits_.maxDelay, limits_.delayStep * beyond);
    // A peer's first failure is always reported.
    if (!r.reported || now - r.lastReport >= limits_.reportEvery) {
        out.report = true;
        out.failuresSinceReport = r.unreported;
        r.unreported = 0;
        r.reported = true;
        r.lastReport = now;
    }
    return out;
}

void PeerGuard::succeeded(const QString &peer) {
    auto it = peers_.find(peer);
    if (it != peers_.end()) it->second.failures = 0;
}

void PeerGuard::prune(Clock::time_point now) {
    for (auto it = peers_.begin(); it != peers_.end();) {
        const Record &r = it->second;
        const bool quiet = r.connections == 0 && now - r.lastFailure > limits_.forgetAfter &&
                           now - r.lastReport > limits_.reportEvery;
        it = quiet ? peers_.erase(it) : std::next(it);
    }
}

}  // namespace vc
