/*
 * Turns milliseconds into whole-second text, clamping negatives to zero and truncating, e.g.
 * 125000 -> "2 min 5 s".
 */
#include "camera/away_time.h"

namespace vc {

QString awayText(qint64 ms) {
    const qint64 seconds = std::max<qint64>(0, ms) / 1000;
    if (seconds < 60) return QStringLiteral("%1 s").arg(seconds);
    if (seconds < 3600) return QStringLiteral("%1 min %2 s").arg(seconds / 60).arg(seconds % 60);
    return QStringLiteral("%1 h %2 min").arg(seconds / 3600).arg(seconds % 3600 / 60);
}

}  // namespace vc
