#pragma once
// The configuration centre's window: borderless and translucent, centred over the main
// window. It starts empty; the configuration centre moves its pages into it.
#include <QWidget>

namespace vc {

class TFormSetup : public QWidget {
    Q_OBJECT
public:
    explicit TFormSetup(QWidget *mainWindow);
};

}  // namespace vc
