#pragma once
// The monitors of the desktop, first monitor first. Tests inject a list to show layouts
// with two screens on a machine that has one.
#include <QList>
#include <QRect>
#include <functional>

namespace vc {

QList<QRect> monitorRects();
void setMonitorsForTesting(std::function<QList<QRect>()> source);

}  // namespace vc
