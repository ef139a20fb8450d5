#pragma once
// An event sink that keeps every log line, for tests of subsystems without an event log.
#include <QStringList>

#include "core/event_sink.h"

namespace vc::testing {

struct RecordingSink : EventSink {
    QStringList lines;
    QList<int> grades;
    void logLine(const QString &text, int grade) override {
        lines << text;
        grades << grade;
    }
    void logAlarm(const QString &, const QString &, const QString &) override {}
    void logSensor(int, const QString &, const QString &) override {}
};

}  // namespace vc::testing
