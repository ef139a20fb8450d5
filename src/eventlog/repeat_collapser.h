#pragma once
// One line per condition instead of one per repeat. A subsystem reports a condition under a
// key it chooses ("capture-end/3/1", "log-full"); the first report is logged at once, later
// reports of the same key only counted (their texts may differ in details such as a file
// name), and the count goes out as one summary line "<first text> ... repeated N times"
// when the condition ends and every ten minutes while it lasts. A key that saw no repeat
// for ten minutes is forgotten: its next report is logged in full again.
//
// Main thread. Times come from vc::Clock, so tests step a fake clock and call
// summarizeDue() themselves.
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>
#include <QTimer>

namespace vc {

class EventSink;
class InterfaceTexts;

class RepeatCollapser : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kSummarySeconds = 600;  // a lasting condition is summarised this often

    RepeatCollapser(EventSink &events, const InterfaceTexts &texts, QObject *parent = nullptr);

    // Logs `text` at `grade`, or counts it when `key` was logged and its condition lasts.
    void report(const QString &key, const QString &text, int grade);
    // The condition of `key` is over: repeats counted since its last line go out as one
    // summary line, and its next report is logged in full.
    void conditionEnded(const QString &key);
    // Summarises every key whose ten minutes are up; the check timer calls it.
    void summarizeDue();
    // Keys whose condition lasts.
    int heldCount() const { return int(held_.size()); }

private:
    struct Held {
        QString text;     // the line logged first
        int grade = 0;
        int repeats = 0;  // reports counted since the last line
        QDateTime periodStart;
    };
    void summarize(const Held &h);

    EventSink &events_;
    const InterfaceTexts &texts_;
    QHash<QString, Held> held_;
    QTimer check_;  // runs while a key is held
};

}  // namespace vc
