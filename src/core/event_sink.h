#pragma once
// Where subsystems report what happened: graded lines for the operator and rows of the
// event database. The event log is the station's sink; tests hand in their own.
#include <QString>

#include "core/log_grades.h"

namespace vc {

class EventSink {
public:
    virtual ~EventSink() = default;
    // A line for the log view (and the System table). `grade` is one of vc::grade.
    virtual void logLine(const QString &text, int grade) = 0;
    // A Camera row: `type` "P" for a still frame, "M" for a recording.
    virtual void logAlarm(const QString &camera, const QString &type, const QString &file) = 0;
    // A Sensor row.
    virtual void logSensor(int sensor, const QString &name, const QString &remark) = 0;
};

}  // namespace vc
