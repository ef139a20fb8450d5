/*
 * Logs the first report of each key at once and then only counts its repeats. A summary with the
 * count is logged when the condition ends, or about every kSummarySeconds for a condition that
 * keeps repeating; the timer checks every five seconds. A key with no repeats for a whole period
 * is forgotten, and the timer runs only while some key is held.
 */
#include "eventlog/repeat_collapser.h"

#include "core/event_sink.h"
#include "platform/clock.h"
#include "settings/interface_texts.h"

namespace vc {
namespace {

constexpr int kCheckMs = 5000;  // how late a ten-minute summary may come

}  // namespace

RepeatCollapser::RepeatCollapser(EventSink &events, const InterfaceTexts &texts, QObject *parent)
    : QObject(parent), events_(events), texts_(texts) {
    check_.setObjectName(QStringLiteral("T_repeats"));
    check_.setInterval(kCheckMs);
    connect(&check_, &QTimer::timeout, this, &RepeatCollapser::summarizeDue);
}

void RepeatCollapser::report(const QString &key, const QString &text, int grade) {
    auto it = held_.find(key);
    if (it != held_.end()) {
        // A repeat only raises the count; the text and grade of the first report are the ones
        // logged.
        ++it->repeats;
        return;
    }
    held_.insert(key, Held{text, grade, 0, Clock::now()});
    events_.logLine(text, grade);
    if (!check_.isActive()) check_.start();
}

void RepeatCollapser::conditionEnded(const QString &key) {
    const auto it = held_.constFind(key);
    if (it == held_.cend()) return;
    // There is no summary when the first report stood alone.
    if (it->repeats > 0) summarize(*it);
    held_.erase(it);
    if (held_.isEmpty()) check_.stop();
}

void RepeatCollapser::summarizeDue() {
    const QDateTime now = Clock::now();
    for (auto it = held_.begin(); it != held_.end();) {
        const qint64 elapsed = it->periodStart.secsTo(now);
        // A clock set back starts the period again rather than holding the count for hours.
        if (elapsed >= 0 && elapsed < kSummarySeconds) {
            ++it;
            continue;
        }
        if (it->repeats == 0) {
            it = held_.erase(it);  // quiet for a whole period: the condition is over
            continue;
        }
        summarize(*it);
        // The count restarts with the new period, so each summary counts only the repeats of its
        // own period.
        it->repeats = 0;
        it->periodStart = now;
        ++it;
    }
    if (held_.isEmpty()) check_.stop();
}

void RepeatCollapser::summarize(const Held &h) {
    events_.logLine(h.text + texts_.msg(QStringLiteral("log_repeated_1")) + QString::number(h.repeats) +
                    texts_.msg(QStringLiteral("log_repeated_2")),
                h.grade);
}

}  // namespace vc
