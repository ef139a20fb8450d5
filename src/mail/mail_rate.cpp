#include "mail/mail_rate.h"

#include <algorithm>

namespace vc {

qint64 MailRate::waitBeforeNext(int perMinute, qint64 nowMs) {
    while (!starts_.empty() && starts_.front() <= nowMs - windowMs_) starts_.pop_front();
    // A rate below one would never send again.
    const auto allowed = std::size_t(std::max(1, perMinute));
    if (starts_.size() < allowed) return 0;
    return starts_[starts_.size() - allowed] + windowMs_ - nowMs;
}

}  // namespace vc
