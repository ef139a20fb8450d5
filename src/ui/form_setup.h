#pragma once
// The configuration centre's window: borderless, centred over the main window, not modal.
// It starts empty; the configuration centre moves its pages into it and sets its
// translucency.
#include <QWidget>

namespace vc {

class SetupWindow : public QWidget {
    Q_OBJECT
public:
    explicit SetupWindow(QWidget *mainWindow);
};

}  // namespace vc
