/*
 * Lists the monitor geometries with the primary screen first. When setMonitorsForTesting has set a
 * function, its list is returned instead.
 */
#include "ui/monitors.h"

#include <QGuiApplication>
#include <QScreen>

namespace vc {
namespace {
std::function<QList<QRect>()> &override() {
    // A function-local static, empty until set. While it is empty, monitorRects asks the screens.
    static std::function<QList<QRect>()> source;
    return source;
}
}  // namespace

QList<QRect> monitorRects() {
    if (override()) return override()();
    QList<QRect> out;
    // The primary screen is the first monitor.
    if (QScreen *primary = QGuiApplication::primaryScreen()) out.append(primary->geometry());
    for (QScreen *s : QGuiApplication::screens())
        if (s != QGuiApplication::primaryScreen()) out.append(s->geometry());
    return out;
}

void setMonitorsForTesting(std::function<QList<QRect>()> source) { override() = std::move(source); }

}  // namespace vc
