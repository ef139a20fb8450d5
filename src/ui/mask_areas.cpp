/*
 * Lets the user draw up to kCount motion mask rectangles on a fixed 320 x 240 still picture and
 * forwards them to a capture. PreviewImage only paints the picture and re-emits mouse presses,
 * moves and releases. MaskAreas turns those into rectangles kept in image coordinates, each shown
 * by a hatched MaskShape child of the preview panel, shifted by the image's one-pixel offset.
 * Pressing a shape frees its rectangle. Every release and every deletion sends all rectangles
 * through setMotionMask, converted by scaledMask to the capture's video format.
 */
#include "ui/mask_areas.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

#include "camera/camera_slots.h"
#include "camera/capture/capture_control.h"
#include "ui/panel.h"

namespace vc {
namespace {

const QColor kLime(0x00, 0xFF, 0x00);
constexpr QPoint kImageOffset(1, 1);  // previewImage's place inside previewPanel

}  // namespace

PreviewImage::PreviewImage(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ImgPreview"));
    setFixedSize(MaskAreas::kImageSize);
    // The widget paints every pixel itself, filling black when there is no picture, so Qt does not
    // need to clear it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::CrossCursor);
}

void PreviewImage::setPicture(const QImage &picture) {
    picture_ = picture;
    update();
}

void PreviewImage::paintEvent(QPaintEvent *) {
    QPainter p(this);
    if (picture_.isNull()) p.fillRect(rect(), Qt::black);
    else p.drawImage(rect(), picture_);
}

void PreviewImage::mousePressEvent(QMouseEvent *e) { emit pressed(e->button(), e->position().toPoint()); }
void PreviewImage::mouseMoveEvent(QMouseEvent *e) { emit moved(e->buttons(), e->position().toPoint()); }
void PreviewImage::mouseReleaseEvent(QMouseEvent *e) { emit released(e->button(), e->position().toPoint()); }

MaskShape::MaskShape(int i, QWidget *parent) : QWidget(parent), index(i) {
    setObjectName(QStringLiteral("MaskArea%1").arg(i));
    setCursor(Qt::PointingHandCursor);
}

void MaskShape::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setPen(kLime);
    p.setBrush(QBrush(kLime, Qt::DiagCrossPattern));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void MaskShape::mousePressEvent(QMouseEvent *) { emit pressed(index); }

MaskAreas::MaskAreas(Panel *previewPanel, PreviewImage *previewImage, QLabel *areaLeftLabel, QLabel *areaTopLabel, QLabel *areaRightLabel, QLabel *areaBottomLabel,
                     CaptureControl &preview, QObject *parent)
    : QObject(parent), image_(previewImage), areaLeftLabel_(areaLeftLabel), areaTopLabel_(areaTopLabel), areaRightLabel_(areaRightLabel), areaBottomLabel_(areaBottomLabel), preview_(preview) {
    // The beep is a replaceable function that starts as the system beep.
    beep = [] { QApplication::beep(); };
    for (int i = 0; i < kCount; ++i) {
        shapes_[size_t(i)] = new MaskShape(i, previewPanel);
        // A zero geometry keeps each shape out of sight until a rectangle is placed in it.
        shapes_[size_t(i)]->setGeometry(0, 0, 0, 0);
        connect(shapes_[size_t(i)], &MaskShape::pressed, this, &MaskAreas::deleteArea);
    }
    connect(image_, &PreviewImage::pressed, this, [this](Qt::MouseButton b, QPoint at) { previewPressed(b, at.x(), at.y()); });
    connect(image_, &PreviewImage::moved, this, [this](Qt::MouseButtons b, QPoint at) { previewDragged(b, at.x(), at.y()); });
    connect(image_, &PreviewImage::released, this, [this](Qt::MouseButton b, QPoint) { previewReleased(b); });
    for (QLabel *l : {areaLeftLabel_, areaTopLabel_, areaRightLabel_, areaBottomLabel_}) l->setText(QStringLiteral("-"));
}

void MaskAreas::showArea(int i) {
    MaskShape *shape = shapes_[size_t(i)];
    const QRect &r = areas_[size_t(i)];
    shape->setGeometry(QRect(r.topLeft() + kImageOffset, r.size()));
    // A free rectangle hides its shape. raise puts the shape just placed above the image and the
    // other shapes.
    shape->setVisible(!r.isEmpty());
    shape->raise();
}

void MaskAreas::showPoint(QLabel *x, QLabel *y, const QString &xs, const QString &ys) {
    x->setText(xs);
    y->setText(ys);
}

void MaskAreas::previewPressed(Qt::MouseButton button, int x, int y) {
    if (button != Qt::LeftButton) return;
    drawing_ = -1;
    for (int i = 0; i < kCount; ++i)
        if (areas_[size_t(i)].width() == 0 && areas_[size_t(i)].height() == 0) {
            drawing_ = i;
            break;
        }
    start_ = QPoint(x, y);
    // The corner labels are updated even when all ten are in use and nothing will be drawn.
    showPoint(areaLeftLabel_, areaTopLabel_, QString::number(x), QString::number(y));
    showPoint(areaRightLabel_, areaBottomLabel_, QStringLiteral("-"), QStringLiteral("-"));
    if (drawing_ < 0) {
        beep();  // ten masks are the limit
        return;
    }
    areas_[size_t(drawing_)] = QRect(x, y, 0, 0);
    showArea(drawing_);
}

void MaskAreas::previewDragged(Qt::MouseButtons buttons, int x, int y) {
    if (!(buttons & Qt::LeftButton) || drawing_ < 0) return;
    // Adding one makes the right and bottom edges include the pixel under the cursor. Started at
    // (10, 10) and dragged to (13, 13), the rectangle is 4 wide, just enough to pass the check
    // below.
    const int x2 = x + 1, y2 = y + 1;
    showPoint(areaRightLabel_, areaBottomLabel_, QString::number(x2), QString::number(y2));
    // Only right of and below the start point, and at least 4 x 4.
    if (x2 - start_.x() > 3 && y2 - start_.y() > 3) {
        areas_[size_t(drawing_)] = QRect(start_.x(), start_.y(), x2 - start_.x(), y2 - start_.y());
        showArea(drawing_);
    }
}

void MaskAreas::previewReleased(Qt::MouseButton button) {
    if (button == Qt::LeftButton) {
        // A press that never grew leaves its rectangle free, at (0, 0).
        if (drawing_ >= 0 && areas_[size_t(drawing_)].isEmpty()) setArea(drawing_, QRect());
        drawing_ = -1;
    }
    // Every release, of any button, sends all ten rectangles to the capture.
    applyToPreview();
}

void MaskAreas::deleteArea(int index) {
    if (index < 0 || index >= kCount) return;
    setArea(index, QRect());
    applyToPreview();
}

void MaskAreas::setArea(int i, const QRect &r) {
    if (i < 0 || i >= kCount) return;
    // Any empty rectangle is stored as (0, 0, 0, 0), which is the form previewPressed looks for
    // when it picks a free slot.
    areas_[size_t(i)] = r.isEmpty() ? QRect(0, 0, 0, 0) : r;
    showArea(i);
}

void MaskAreas::clearAll() {
    for (int i = 0; i < kCount; ++i) setArea(i, QRect());
    image_->update();
}

void MaskAreas::applyToPreview() {
    // The capture's video format is read on each call, so the scaled masks follow its current
    // frame size.
    const QSize video = preview_.videoFormat();
    for (int i = 0; i < kCount; ++i) {
        const QRect r = scaledMask(areas_[size_t(i)], video);
        preview_.setMotionMask(i, r.x(), r.y(), r.width(), r.height());
    }
}

}  // namespace vc
