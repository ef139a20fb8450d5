#pragma once
// The name of an event: the capture control's name, "_" and the local time as
// "YYMMDD_HHMMSS" (for example V3_051116_142530). It names recordings and still frames.
#include <QDateTime>
#include <QString>

namespace vc {

inline QString eventName(const QString &controlName, const QDateTime &t) {
    return controlName + u'_' + t.toString(QStringLiteral("yyMMdd_HHmmss"));
}

}  // namespace vc
