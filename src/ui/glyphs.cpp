/*
 * Paints the program's icons as vector drawings at run time. glyphIcon draws into a transparent
 * pixmap twice the asked size and marks it with device pixel ratio 2, so the icon keeps its
 * logical size but stays sharp on dense screens. drawGlyph draws each glyph in a square of side s
 * with a pen scaled to s, and drawGrid supplies the three grid glyphs.
 */
#include "ui/glyphs.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <cmath>

namespace vc {
namespace {

void drawGrid(QPainter &p, int size, int k) {
    // The gap is 8 percent of the size and the cells share the rest; for s = 56 and k = 4 the gap
    // is 4.48 and each cell 8.4.
    const double gap = size * 0.08, cell = (size - gap * (k + 1)) / k;
    for (int r = 0; r < k; ++r)
        for (int c = 0; c < k; ++c)
            p.drawRect(QRectF(gap + c * (cell + gap), gap + r * (cell + gap), cell, cell));
}

void drawGlyph(QPainter &p, Glyph g, int s) {
    const QColor ink(220, 226, 232);
    p.setRenderHint(QPainter::Antialiasing);
    // The pen grows with the size but never drops below 1.2; s = 28 gives 2.
    p.setPen(QPen(ink, std::max(1.2, s / 14.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    // A 20 percent margin on each side for the window-button glyphs.
    const double m = s * 0.2;
    switch (g) {
    case Glyph::Minimize: p.drawLine(QPointF(m, s - m), QPointF(s - m, s - m)); break;
    case Glyph::Maximize: p.drawRect(QRectF(m, m, s - 2 * m, s - 2 * m)); break;
    case Glyph::Exit:
        p.drawLine(QPointF(m, m), QPointF(s - m, s - m));
        p.drawLine(QPointF(s - m, m), QPointF(m, s - m));
        break;
    case Glyph::Map: {
        QPainterPath plan;
        plan.addRect(QRectF(s * 0.1, s * 0.15, s * 0.8, s * 0.7));
        p.drawPath(plan);
        p.drawLine(QPointF(s * 0.5, s * 0.15), QPointF(s * 0.5, s * 0.55));
        p.drawLine(QPointF(s * 0.1, s * 0.55), QPointF(s * 0.35, s * 0.55));
        p.setBrush(QColor(0, 220, 0));
        p.drawEllipse(QPointF(s * 0.72, s * 0.35), s * 0.08, s * 0.08);
        break;
    }
    case Glyph::Grid4: p.setBrush(QColor(90, 100, 110)); drawGrid(p, s, 2); break;
    case Glyph::Grid9: p.setBrush(QColor(90, 100, 110)); drawGrid(p, s, 3); break;
    case Glyph::Grid16: p.setBrush(QColor(90, 100, 110)); drawGrid(p, s, 4); break;
    case Glyph::Setup: {
        const QPointF c(s / 2.0, s / 2.0);
        // Eight spokes, 45 degrees apart, from the outer ring at 0.28 of s out to 0.42.
        for (int i = 0; i < 8; ++i) {
            const double a = i * M_PI / 4;
            p.drawLine(c + QPointF(std::cos(a), std::sin(a)) * s * 0.28,
                       c + QPointF(std::cos(a), std::sin(a)) * s * 0.42);
        }
        p.drawEllipse(c, s * 0.28, s * 0.28);
        p.drawEllipse(c, s * 0.1, s * 0.1);
        break;
    }
    case Glyph::Station:
        // Only this glyph fills its whole square, so its icon has no transparent edge.
        p.fillRect(QRect(0, 0, s, s), QColor(10, 14, 30));
        p.setPen(QPen(QColor(0, 200, 90), s / 8.0));
        p.drawEllipse(QPointF(s / 2.0, s / 2.0), s * 0.34, s * 0.34);
        p.setBrush(QColor(0, 200, 90));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(s / 2.0, s / 2.0), s * 0.13, s * 0.13);
        break;
    }
}

}  // namespace

QIcon glyphIcon(Glyph glyph, int size) {
    QPixmap pix(size * 2, size * 2);  // drawn at twice the size for high-density screens
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    drawGlyph(p, glyph, size * 2);
    p.end();
    pix.setDevicePixelRatio(2.0);
    return QIcon(pix);
}

}  // namespace vc
