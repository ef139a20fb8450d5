#pragma once
// The station's wall clock. Tests replace it to cross midnight or to pin a time.
#include <QDateTime>
#include <functional>

namespace vc {

class Clock {
public:
    static QDateTime now();
    // Replaces the clock until reset with an empty function.
    static void setForTesting(std::function<QDateTime()> source);
};

// "yyyymmddhhnnss", local time: the TimeCode of database rows.
QString timeCode(const QDateTime &t);

}  // namespace vc
