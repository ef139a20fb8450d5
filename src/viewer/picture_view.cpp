/*
 * Holds either a picture or a message, never both, since each setter clears the other. paintEvent
 * fills the whole widget, then draws whichever one is set.
 */
#include "viewer/picture_view.h"

#include <QPainter>

namespace vc {

PictureView::PictureView(QWidget *parent) : QWidget(parent) {
    setMinimumSize(160, 120);
    // paintEvent covers every pixel itself, so Qt does not need to clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PictureView::setImage(const QImage &image) {
    image_ = image;
    message_.clear();
    update();
}

void PictureView::setMessage(const QString &text) {
    image_ = QImage();
    message_ = text;
    update();
}

void PictureView::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), QColor(18, 18, 35));
    if (!image_.isNull()) {
        // Scaled to fit and centred. For example, a 640×480 image in a 400×400 widget is drawn at
        // 400×300, starting 50 pixels down.
        const QSize fitted = image_.size().scaled(size(), Qt::KeepAspectRatio);
        const QRect target(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(target, image_);
    } else if (!message_.isEmpty()) {
        p.setPen(Qt::white);
        p.drawText(rect().adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap, message_);
    }
}

}  // namespace vc
