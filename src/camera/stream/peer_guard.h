#pragma once
// Keeps one client from exhausting a server that faces a network: how many connections each
// peer address holds against a per-peer and a total cap, and how often a peer has failed to
// log in lately, which decides how long its next refusal waits and whether it is worth a
// log line (one per peer per minute). One thread only: the server's own.
#include <QHostAddress>
#include <QString>
#include <chrono>
#include <unordered_map>

namespace vc {

struct PeerLimits {
    int perPeer = 12;                            // connections one address may hold
    int total = 32;                              // connections the server holds in all
    int freeFailures = 3;                        // failed logins answered at once
    std::chrono::milliseconds delayStep{1000};   // each failure beyond those waits this much longer
    std::chrono::milliseconds maxDelay{10000};
    std::chrono::seconds reportEvery{60};        // at most one log line per peer this often
    std::chrono::seconds forgetAfter{600};       // failures this old no longer count
};

class PeerGuard {
public:
    using Clock = std::chrono::steady_clock;
    explicit PeerGuard(PeerLimits limits = {}) : limits_(limits) {}

    // An address as a key; an IPv4 address mapped into IPv6 counts as the IPv4 one.
    static QString peerKey(const QHostAddress &address);

    // A new connection from `peer`: true (and counted) when within both caps.
    bool admit(const QString &peer);
    // A counted connection ended.
    void release(const QString &peer);
    int connections() const { return total_; }

    struct Refusal {
        std::chrono::milliseconds delay{0};  // wait this long before answering
        bool report = false;                 // log it: the first failure of this peer in a while
        int failuresSinceReport = 0;         // failures of this peer since its last log line
    };
    // A failed login from `peer` at `now`.
    Refusal failed(const QString &peer, Clock::time_point now = Clock::now());
    // A good login: the peer's failures are forgiven.
    void succeeded(const QString &peer);

    const PeerLimits &limits() const { return limits_; }

private:
    struct Record {
        int connections = 0;
        int failures = 0;
        int unreported = 0;
        Clock::time_point lastFailure{}, lastReport{};
        bool reported = false;
    };
    void prune(Clock::time_point now);

    PeerLimits limits_;
    int total_ = 0;
    std::unordered_map<QString, Record> peers_;
};

}  // namespace vc
