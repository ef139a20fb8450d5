#pragma once
// The start-up splash: borderless, on top, centred, with the product picture and a status line.
#include <QWidget>

class QLabel;

namespace vc {

class SplashWindow : public QWidget {
    Q_OBJECT
public:
    SplashWindow();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *statusLabel_;
};

}  // namespace vc
