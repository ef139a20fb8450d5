/*
 * Paints a flat fill with an optional centred caption under the QFrame's own border or bevel, and
 * forwards every raw press, move and release as a signal. A left press followed by a left release
 * inside the panel's rect also emits `clicked`.
 */
#include "ui/panel.h"

#include <QMouseEvent>
#include <QPainter>

namespace vc {

Panel::Panel(const QString &name, QWidget *parent, const QString &caption)
    : QFrame(parent), caption_(caption) {
    setObjectName(name);
    // The fill in paintEvent covers the whole rect, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void Panel::setCaption(const QString &text) {
    if (caption_ == text) return;
    // Setting the same caption or colour again skips the repaint; setCaptionColor repaints on
    // every call.
    caption_ = text;
    update();
}

void Panel::setColor(const QColor &c) {
    if (color_ == c) return;
    color_ = c;
    update();
}

void Panel::setCaptionColor(const QColor &c) {
    captionColor_ = c;
    update();
}

void Panel::paintEvent(QPaintEvent *event) {
    {
        // The painter lives in its own scope so it ends before QFrame::paintEvent paints the same
        // widget.
        QPainter p(this);
        p.fillRect(rect(), color_);
        if (!caption_.isEmpty()) {
            p.setPen(captionColor_);
            p.drawText(rect(), Qt::AlignCenter, caption_);
        }
    }
    QFrame::paintEvent(event);  // the frame (border or bevel) goes over the fill
}

void Panel::mousePressEvent(QMouseEvent *event) {
    // A press of any other button clears the flag, so a right press then left release never
    // clicks.
    pressed_ = event->button() == Qt::LeftButton;
    emit mousePressed(event);
}

void Panel::mouseMoveEvent(QMouseEvent *event) { emit mouseMoved(event); }

void Panel::mouseReleaseEvent(QMouseEvent *event) {
    emit mouseReleased(event);
    // Releasing outside the panel emits `mouseReleased` but no `clicked`.
    if (pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    pressed_ = false;
}

TabSheet::TabSheet(const QString &name, QWidget *parent) : QWidget(parent) { setObjectName(name); }

}  // namespace vc
