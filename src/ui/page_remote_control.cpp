// The Remote page's rules for the remote control fields.
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>

#include "ui/caption_pass.h"
#include "ui/settings_page_controls.h"
#include "settings/settings_keys.h"
#include "station/station.h"
#include "web/server_console.h"

namespace vc {

void SettingsPageControls::buildRemoteControl() {
    connect(find<QCheckBox>(keys::CommandPort), &QCheckBox::clicked, this, &SettingsPageControls::remoteTcpToggled);
    connect(find<QCheckBox>(keys::CommandSenderRequired), &QCheckBox::clicked, this, &SettingsPageControls::senderFilterToggled);
    // The fingerprint a browser shows before it trusts the console's certificate: below the
    // console's fields, to compare with.
    QWidget *idle = find<QWidget>(keys::WebIdleMinutes);
    auto *grid = idle ? qobject_cast<QGridLayout *>(idle->parentWidget()->layout()) : nullptr;
    if (!grid) return;
    auto *caption = new QLabel(idle->parentWidget());
    caption->setObjectName(QStringLiteral("L_web_fingerprint"));
    webFingerprintLabel = new QLabel(idle->parentWidget());
    webFingerprintLabel->setObjectName(QStringLiteral("web_fingerprint"));
    webFingerprintLabel->setProperty("tag", kKeepCaptionTag);  // a value, not a caption
    webFingerprintLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    webFingerprintLabel->setWordWrap(true);
    const int row = grid->rowCount();
    grid->addWidget(caption, row, 0);
    grid->addWidget(webFingerprintLabel, row, 1, 1, std::max(1, grid->columnCount() - 1));
}

void SettingsPageControls::showWebFingerprint() {
    if (!webFingerprintLabel) return;
    WebConsole *console = station_.webConsole();
    webFingerprintLabel->setText(console && !console->fingerprint().isEmpty() ? console->fingerprint()
                                                                              : QStringLiteral("-"));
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
