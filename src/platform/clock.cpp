#include "platform/clock.h"

namespace vc {
namespace {
std::function<QDateTime()> &override() {
    static std::function<QDateTime()> source;
    return source;
}
}  // namespace

QDateTime Clock::now() { return override() ? override()() : QDateTime::currentDateTime(); }

void Clock::setForTesting(std::function<QDateTime()> source) { override() = std::move(source); }

QString timeCode(const QDateTime &t) { return t.toString(QStringLiteral("yyyyMMddhhmmss")); }

}  // namespace vc
