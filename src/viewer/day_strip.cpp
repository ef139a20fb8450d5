/*
 * Draws one camera's day and turns clicks into requests. x maps linearly onto the 24 hours from
 * the day's start, and timeAt and xOf convert between the two. Painting lays a line every three
 * hours, then the span bars, then the still marks on top. A press looks first for a span covering
 * the moment and only then for a nearby still.
 */
#include "viewer/day_strip.h"

#include <QMouseEvent>
#include <QPainter>

namespace vc {
namespace {
constexpr int kMarkReach = 4;  // pixels either side of a still mark that still pick it
}

DayStrip::DayStrip(const QDate &day, const CameraDay &plan, QWidget *parent)
    : QWidget(parent), day_(day), plan_(plan) {
    setMinimumHeight(24);
    setCursor(Qt::PointingHandCursor);
}

QDateTime DayStrip::timeAt(int x) const {
    // Example: with width 600, x = 300 gives 43,200,000 ms, which is 12:00. The max(1, …) keeps a
    // zero-width strip from dividing by zero.
    const qint64 ms = qint64(std::clamp(x, 0, width())) * 86400000LL / std::max(1, width());
    return day_.startOfDay().addMSecs(ms);
}

int DayStrip::xOf(const QDateTime &t) const {
    const qint64 ms = day_.startOfDay().msecsTo(t);
    // Times before the day or after its end are pinned to the strip's edges.
    return int(std::clamp<qint64>(ms, 0, 86400000LL) * width() / 86400000LL);
}

void DayStrip::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), QColor(18, 18, 35));
    p.setPen(QColor(70, 70, 100));
    for (int hour = 0; hour <= 24; hour += 3) {
        const int x = hour * (width() - 1) / 24;
        p.drawLine(x, 0, x, height());
    }
    for (const RecordedSpan &span : plan_.spans) {
        // Bars are at least 2 px wide, so very short recordings stay visible.
        const int x0 = xOf(span.start), x1 = std::max(x0 + 2, xOf(span.end));
        p.fillRect(QRect(x0, 4, x1 - x0, height() - 8), span.row.gone ? QColor(110, 110, 110) : QColor(60, 160, 80));
    }
    for (const EventRow &mark : plan_.marks) {
        const int x = xOf(rowTime(mark.time));
        p.setPen(QPen(mark.gone ? QColor(160, 160, 160) : QColor(255, 60, 40), 2));
        p.drawLine(x, 1, x, height() - 2);
    }
}

void DayStrip::mousePressEvent(QMouseEvent *event) {
    const int x = int(event->position().x());
    const QDateTime t = timeAt(x);
    for (const RecordedSpan &span : plan_.spans) {
        // Both ends are inclusive; where two spans touch, the earlier one in the plan wins.
        if (t >= span.start && t <= span.end) {
            emit playRequested(span.row, span.start.msecsTo(t));
            return;
        }
    }
    const EventRow *nearest = nullptr;
    // Starting just beyond reach means only marks within kMarkReach pixels qualify. The strict <
    // keeps the first of equally near marks.
    int best = kMarkReach + 1;
    for (const EventRow &mark : plan_.marks) {
        const int distance = std::abs(xOf(rowTime(mark.time)) - x);
        if (distance < best) {
            best = distance;
            nearest = &mark;
        }
    }
    if (nearest) emit stillRequested(*nearest);
}

}  // namespace vc
