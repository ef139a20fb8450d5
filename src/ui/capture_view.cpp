/*
 * Paints one camera's latest display frame, and keeps the camera's display feed asking for
 * pictures of the widget's size in device pixels. setControl wires the control's frame-ready,
 * signal-lost and signal-restored signals to repaints. Showing, resizing or changing the rate
 * sends the wanted size again. Hiding, switching control or destruction sends an empty size. While
 * the signal is lost, a one-second timer keeps the displayed time away current.
 */
#include "ui/capture_view.h"

#include <QPainter>

#include "camera/away_time.h"
#include "camera/capture/capture_control.h"

namespace vc {

CaptureView::CaptureView(QWidget *parent) : QWidget(parent) {
    // paintEvent covers every pixel itself, with grey or the picture plus black strips, so Qt need
    // not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(false);
    awayTick_.setInterval(1000);
    // qOverload picks the argument-less update, the one a timeout can call.
    connect(&awayTick_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
}

CaptureView::~CaptureView() {
    // control_ is a QPointer, so a control already destroyed reads as null and is skipped.
    if (control_) control_->display().setDisplaySize(QSize());
}

void CaptureView::setControl(CaptureControl *control) {
    // Setting the same control again would otherwise add duplicate connections.
    if (control_ == control) return;
    if (control_) {
        // The old control's signals must stop repainting this view, and it must stop making
        // pictures for it.
        disconnect(control_, nullptr, this, nullptr);
        disconnect(&control_->display(), nullptr, this, nullptr);
        control_->display().setDisplaySize(QSize());
    }
    control_ = control;
    if (control_) {
        connect(&control_->display(), &DisplayFeed::displayFrameReady, this, [this] {
            askFullPicturesWhenLarge();
            update();
        });
        connect(control_, &CaptureControl::signalLost, this, [this] {
            awayTick_.start();
            update();
        });
        connect(control_, &CaptureControl::signalRestored, this, [this] {
            awayTick_.stop();
            update();
        });
    }
    // The timer follows the control's current state, since a loss that happened before the
    // connection sent no signal here.
    if (control_ && control_->isSignalLost()) awayTick_.start();
    else awayTick_.stop();
    requestPictures();
    update();
}

void CaptureView::setMaxFps(int fps) {
    // 0 becomes 1, and 60 becomes 30.
    maxFps_ = std::clamp(fps, 1, 30);
    requestPictures();
}

void CaptureView::requestPictures() {
    if (!control_) return;
    // Pictures in device pixels, so that painting does not scale again.
    const QSize size = isVisible() ? (QSizeF(this->size()) * devicePixelRatioF()).toSize() : QSize();
    control_->display().setDisplaySize(size, maxFps_);
}

// A view larger than the camera's published pictures (a camera with a sub-stream shown on
// its own) asks for the main stream's pictures, for two seconds at a time while it is shown
// and pictures come; tiles of a grid are smaller and never make the main stream decoded.
void CaptureView::askFullPicturesWhenLarge() {
    if (!control_ || !isVisible()) return;
    const QSize shown = (QSizeF(size()) * devicePixelRatioF()).toSize();
    const QSize published = control_->videoFormat();
    // A 960x540 view at ratio 2 is 1920x1080 device pixels, larger than a 640x360 published
    // format. Each arriving frame then renews the two-second request, so it lapses soon after
    // frames stop or the view shrinks.
    if (shown.width() > published.width() || shown.height() > published.height()) control_->askFullPictures(2000);
}

void CaptureView::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    requestPictures();
}

void CaptureView::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    requestPictures();
}

void CaptureView::hideEvent(QHideEvent *event) {
    QWidget::hideEvent(event);
    if (control_) control_->display().setDisplaySize(QSize());
}

void CaptureView::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    const bool live = control_ && control_->isConnected();
    // The grey fill is shown when there is no control, when it is not connected, or when preview
    // is off.
    QImage picture = live && control_->display().preview() ? control_->display().displayFrame() : QImage();
    if (picture.isNull()) {
        painter.fillRect(rect(), QColor(0x44, 0x44, 0x44));
    } else {
        // The ratio makes drawImage place the frame at logical size: a 480x360 frame at 1.5 covers
        // 320x240.
        picture.setDevicePixelRatio(devicePixelRatioF());
        painter.drawImage(QPoint(0, 0), picture);
        const QSize shown = picture.deviceIndependentSize().toSize();
        // A frame narrower or shorter than the widget leaves strips that nothing else clears,
        // because of the opaque-paint attribute.
        if (shown.width() < width()) painter.fillRect(shown.width(), 0, width() - shown.width(), height(), Qt::black);
        if (shown.height() < height())
            painter.fillRect(0, shown.height(), width(), height() - shown.height(), Qt::black);
    }
    if (live && control_->isSignalLost()) {
        painter.setPen(Qt::yellow);
        QFont font = painter.font();
        font.setBold(true);
        painter.setFont(font);
        const qint64 awayMs = control_->awayMs();
        painter.drawText(rect(), Qt::AlignCenter,
                         awayMs < 0 ? tr("signal lost") : tr("signal lost") + QStringLiteral(" (") + awayText(awayMs) + u')');
    }
}

}  // namespace vc
