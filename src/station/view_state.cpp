/*
 * Turns a stored last-view text into one of the view buttons "0", "4", "9" or "16", with "16" for
 * anything else.
 */
#include "station/view_state.h"

#include <QString>

namespace vc {

QString normalisedLastView(const QString &stored) {
    bool ok = false;
    const int v = stored.trimmed().toInt(&ok);
    if (ok && (v == 0 || v == 4 || v == 9 || v == 16)) return QString::number(v);
    return QStringLiteral("16");
}

}  // namespace vc
