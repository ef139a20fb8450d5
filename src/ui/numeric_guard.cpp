/*
 * Filters the settings pages' number fields, chosen by object name, and rewrites a field's text
 * after each key release. The motion record length uses the alarm page's own rules. Every other
 * guarded field goes through numericTextAfterKey with its guard. A beep also takes the focus back
 * to the field. Returning false always lets the event through.
 */
#include "ui/numeric_guard.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include "alarm/alarm_page_rules.h"
#include "settings/settings_form_rules.h"
#include "settings/settings_keys.h"

namespace vc {

void NumericGuards::install(QWidget *root) {
    for (QLineEdit *e : root->findChildren<QLineEdit *>())
        if (numericGuardFor(e->objectName())) e->installEventFilter(this);
}

bool NumericGuards::eventFilter(QObject *watched, QEvent *event) {
    auto *field = qobject_cast<QLineEdit *>(watched);
    if (!field) return false;
    // The FTP interval is rewritten by ftpIntervalOnExit only when its field loses focus, before
    // the focus moves on.
    if (event->type() == QEvent::FocusOut && field->objectName() == keys::FtpIntervalSeconds.name()) {
        field->setText(ftpIntervalOnExit(field->text()));
        return false;
    }
    if (event->type() != QEvent::KeyRelease) return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    const int code = keyCodeOf(key->key(), key->modifiers() & Qt::KeypadModifier);
    const QString before = field->text();
    QString after;
    bool beep = false;
    if (field->objectName() == keys::MotionRecordSeconds.name()) {
        // The record length belongs to the alarm page's rules: an emptied field is no length.
        after = recordLengthAfterKey(code, before);
        beep = !recordLengthKeyAccepted(code) || after != before;
    } else {
        // Relies on the filter sitting only on fields that numericGuardFor has a guard for, as
        // install ensures.
        after = numericTextAfterKey(*numericGuardFor(field->objectName()), code, before, &beep);
    }
    if (after != before) field->setText(after);
    if (beep) {
        QApplication::beep();
        field->setFocus();
    }
    return false;
}

}  // namespace vc
