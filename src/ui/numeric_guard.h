#pragma once
// Puts the numeric input guards on the settings pages' number fields: after every key
// release the guard decides the field's text; a refused key beeps, restores the field's
// fallback and gives the field the focus. `E_ftp_interval` also gets its rule on leaving.
#include <QObject>

class QLineEdit;

namespace vc {

class NumericGuards : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Guards every field under `root` that has a guard.
    void install(QWidget *root);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

}  // namespace vc
