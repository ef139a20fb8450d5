/*
 * Maps a log grade to its marker, colour and stored value. grade::Protocol is shown and stored
 * like 0, and any value outside 0 to 5 gets no marker, white and a stored 0.
 */
#include "eventlog/log_grade.h"

namespace vc {

GradeStyle gradeStyle(int grade) {
    switch (grade) {
    case grade::Protocol:
    case 0: return {QStringLiteral("-"), qRgb(128, 128, 128), 0};
    case 1: return {QStringLiteral("*"), qRgb(204, 204, 0), 1};
    case 2: return {QStringLiteral("**"), qRgb(255, 255, 0), 2};
    case 3: return {QStringLiteral("***"), qRgb(253, 152, 0), 3};
    case 4: return {QStringLiteral("****"), qRgb(255, 128, 64), 4};
    case 5: return {QStringLiteral("*****"), qRgb(255, 0, 0), 5};
    default: return {QString(), qRgb(255, 255, 255), 0};
    }
}

}  // namespace vc
