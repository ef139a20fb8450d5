#pragma once
// Failed logins per address: the first few in ten minutes are answered at once, then the
// address must wait before it may try again, twice as long after each further failure (one
// minute, two, four, ... at most an hour). A good login forgives the address. Web thread only.
#include <QHostAddress>
#include <QString>
#include <chrono>
#include <unordered_map>

namespace vc {

class LoginThrottle {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr int kFreeFailures = 5;
    static constexpr std::chrono::minutes kWindow{10};
    static constexpr std::chrono::seconds kFirstWait{60};
    static constexpr std::chrono::seconds kLongestWait{3600};

    // How long `peer` must still wait before a login is even looked at (zero: go on).
    std::chrono::seconds waitFor(const QHostAddress &peer, Clock::time_point now = Clock::now());
    // A failed login; returns the failures the address has in the window now.
    int failed(const QHostAddress &peer, Clock::time_point now = Clock::now());
    void succeeded(const QHostAddress &peer);

private:
    struct Record {
        int failures = 0;
        Clock::time_point last{};
    };
    static QString keyOf(const QHostAddress &peer);
    void forgetOld(Clock::time_point now);

    std::unordered_map<QString, Record> peers_;
};

}  // namespace vc
