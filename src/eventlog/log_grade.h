#pragma once
// Grades of log lines: 0 to 5 with markers "-" to "*****" and their colours; every other
// value is the plain grade (no marker, white, stored as 0).
#include <QRgb>
#include <QString>

#include "core/log_grades.h"

namespace vc {

struct GradeStyle {
    QString marker;
    QRgb color;
    int storedGrade;
};

GradeStyle gradeStyle(int grade);

}  // namespace vc
