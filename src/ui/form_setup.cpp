/*
 * Sets up the centre's window: title, size, violet background, and centred over mainWindow when
 * one is given.
 */
#include "ui/form_setup.h"

namespace vc {

SetupWindow::SetupWindow(QWidget *mainWindow) : QWidget(nullptr, Qt::FramelessWindowHint | Qt::Tool) {
    setObjectName(QStringLiteral("FormSetup"));
    setWindowTitle(QStringLiteral("Vigilcore - Setup"));
    resize(1040, 700);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0x3F, 0x00, 0x7D));
    setPalette(pal);
    if (mainWindow) move(mainWindow->geometry().center() - rect().center());
}

}  // namespace vc
