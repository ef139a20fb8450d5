// The Remote page's rules for the remote control fields.
#include <QCheckBox>
#include <QLineEdit>
#include <QPalette>

#include "ui/settings_page_controls.h"
#include "settings/settings_keys.h"

namespace vc {

void SettingsPageControls::buildRemoteControl() {
    connect(find<QCheckBox>(keys::CommandPort), &QCheckBox::clicked, this, &SettingsPageControls::remoteTcpToggled);
    connect(find<QCheckBox>(keys::CommandSenderRequired), &QCheckBox::clicked, this, &SettingsPageControls::senderFilterToggled);
}

void SettingsPageControls::remoteTcpToggled() {
    find<QLineEdit>(keys::CommandPortNumber)->setEnabled(find<QCheckBox>(keys::CommandPort)->isChecked());
}

void SettingsPageControls::senderFilterToggled() {
    enableField(find<QLineEdit>(keys::CommandSender), find<QCheckBox>(keys::CommandSenderRequired)->isChecked());
}

// A field its box switches off is greyed silver, so a glance shows it is not used.
void enableField(QWidget *field, bool on) {
    field->setEnabled(on);
    QPalette palette = field->palette();
    palette.setColor(QPalette::Base, on ? QColor(Qt::white) : QColor(0xc0, 0xc0, 0xc0));  // white or silver
    field->setPalette(palette);
}

}  // namespace vc
