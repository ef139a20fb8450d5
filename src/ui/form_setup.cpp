#include "ui/form_setup.h"

namespace vc {

TFormSetup::TFormSetup(QWidget *mainWindow) : QWidget(nullptr, Qt::FramelessWindowHint | Qt::Tool) {
    setObjectName(QStringLiteral("FormSetup"));
    setWindowTitle(QStringLiteral("Vigilcore - Setup"));
    resize(821, 478);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0x3F, 0x00, 0x7D));
    setPalette(pal);
    setWindowOpacity(220.0 / 255.0);
    if (mainWindow) move(mainWindow->geometry().center() - rect().center());
}

}  // namespace vc
