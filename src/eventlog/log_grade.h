#pragma once
// Grades of log lines: 0 to 5 with markers "-" to "*****" and their colours; every other
// value is the plain grade (no marker, white, stored as 0).
#include <QRgb>
#include <QString>

namespace vc {

struct GradeStyle {
    QString marker;
    QRgb color;
    int storedGrade;
};

GradeStyle gradeStyle(int grade);

// Grades the callers use by name.
namespace grade {
constexpr int Plain = -1;
constexpr int Trace = 0;
constexpr int Alarm = 5;
}  // namespace grade

}  // namespace vc
