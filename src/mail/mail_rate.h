#pragma once
// How many mails may start: at most `perMinute` in any minute. The starts of the last
// minute are kept; the wait before the next start is read from the oldest of them. Times
// are milliseconds of a monotonic clock, passed in so the rule is checked without waiting.
#include <QtGlobal>
#include <deque>

namespace vc {

class MailRate {
public:
    explicit MailRate(qint64 windowMs = 60000) : windowMs_(windowMs) {}
    // 0 when a mail may start at `nowMs`, else how long until one may.
    qint64 waitBeforeNext(int perMinute, qint64 nowMs);
    void started(qint64 nowMs) { starts_.push_back(nowMs); }

private:
    qint64 windowMs_;
    std::deque<qint64> starts_;
};

}  // namespace vc
