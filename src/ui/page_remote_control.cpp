// The Remote page's rules for the remote control fields.
#include <QCheckBox>
#include <QLineEdit>
#include <QPalette>

#include "ui/settings_page_controls.h"

namespace vc {

void SettingsPageControls::buildRemoteControl() {
    connect(find<QCheckBox>("CB_remote_tcp"), &QCheckBox::clicked, this, &SettingsPageControls::CB_remote_tcpClick);
    connect(find<QCheckBox>("CB_proc_from"), &QCheckBox::clicked, this, &SettingsPageControls::CB_proc_fromClick);
}

void SettingsPageControls::CB_remote_tcpClick() {
    find<QLineEdit>("E_remote_tcp_port")->setEnabled(find<QCheckBox>("CB_remote_tcp")->isChecked());
}

void SettingsPageControls::CB_proc_fromClick() {
    enableField(find<QLineEdit>("E_proc_from"), find<QCheckBox>("CB_proc_from")->isChecked());
}

// A field its box switches off is greyed silver, so a glance shows it is not used.
void enableField(QWidget *field, bool on) {
    field->setEnabled(on);
    QPalette palette = field->palette();
    palette.setColor(QPalette::Base, on ? QColor(Qt::white) : QColor(0xc0, 0xc0, 0xc0));  // white or silver
    field->setPalette(palette);
}

}  // namespace vc
