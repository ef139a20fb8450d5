/*
 * Draws the start-up splash: a fixed 394 x 244 window, centred on the primary screen, showing the
 * product mark and name painted by paintEvent and a status label near the foot.
 */
#include "ui/form_splash.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QScreen>

namespace vc {

SplashWindow::SplashWindow() : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::SplashScreen) {
    setObjectName(QStringLiteral("FormSplash"));
    setFixedSize(394, 244);
    // Without a primary screen the window keeps its default position.
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
    statusLabel_ = new QLabel(QStringLiteral("System initializing ..."), this);
    statusLabel_->setObjectName(QStringLiteral("L_status"));
    statusLabel_->setStyleSheet(QStringLiteral("color: #a0a0a0; background: transparent;"));
    statusLabel_->setGeometry(16, 210, 362, 20);
}

// Paints in layers: a dark vertical gradient, the mark as a ring with a filled centre at (80,
// 110), the name and subtitle to its right, then a grey border.
void SplashWindow::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, height());
    sky.setColorAt(0, QColor(10, 14, 30));
    sky.setColorAt(1, QColor(0, 0, 0));
    p.fillRect(rect(), sky);
    // The product mark: a lens in a ring.
    const QPointF c(80, 110);
    p.setPen(QPen(QColor(0, 200, 90), 6));
    p.drawEllipse(c, 44, 44);
    p.setBrush(QColor(0, 200, 90));
    p.setPen(Qt::NoPen);
    p.drawEllipse(c, 16, 16);
    QFont title = font();
    title.setPointSize(26);
    title.setBold(true);
    p.setFont(title);
    p.setPen(QColor(230, 235, 240));
    p.drawText(QRect(140, 80, 240, 40), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Vigilcore"));
    QFont sub = font();
    sub.setPointSize(10);
    p.setFont(sub);
    p.setPen(QColor(140, 150, 165));
    p.drawText(QRect(142, 120, 240, 24), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("video surveillance station"));
    p.setPen(QColor(60, 60, 60));
    p.setBrush(Qt::NoBrush);
    // The -1 adjustment keeps the border's right and bottom lines inside the widget.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

}  // namespace vc
