#pragma once
// The start-up splash: borderless, on top, centred, with the product picture and a status line.
#include <QWidget>

class QLabel;

namespace vc {

class TFormSplash : public QWidget {
    Q_OBJECT
public:
    TFormSplash();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *L_status;
};

}  // namespace vc
