// The mail and FTP boxes of the Remote page and the FTP mirror box of the Recording page.
#include <QCheckBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QToolButton>

#include "ftp/ftp_settings.h"
#include "mail/mail_page_rules.h"
#include "settings/settings_keys.h"
#include "station/station.h"
#include "ui/settings_page_controls.h"

namespace vc {

// Each box is wired through `clicked`, which only a user's click emits; setting the state from
// code, as fillPages does, runs none of these handlers.
void SettingsPageControls::buildTransfers() {
    connect(find<QCheckBox>(keys::SmtpLogin), &QCheckBox::clicked, this, &SettingsPageControls::smtpAuthToggled);
    connect(find<QCheckBox>(keys::PopBeforeSmtp), &QCheckBox::clicked, this, &SettingsPageControls::popBeforeSmtpToggled);
    connect(find<QCheckBox>(keys::UseProxy), &QCheckBox::clicked, this, &SettingsPageControls::proxyToggled);
    connect(find<QCheckBox>(keys::UploadRecordings), &QCheckBox::clicked, this, &SettingsPageControls::recordingUploadToggled);
}

// The user name, password and POP before SMTP matter only with authentication.
void SettingsPageControls::smtpAuthToggled() {
    const bool on = find<QCheckBox>(keys::SmtpLogin)->isChecked();
    find<QWidget>(keys::PopBeforeSmtp)->setEnabled(on);
    find<QWidget>(keys::SmtpUser)->setEnabled(on);
    find<QWidget>(keys::SmtpPassword)->setEnabled(on);
}

// Only a tick is checked. It stays only when popAccountIncomplete, given both the page's POP
// fields and the stored values, finds the account complete; otherwise an info box explains and the
// tick is undone.
void SettingsPageControls::popBeforeSmtpToggled() {
    auto *box = find<QCheckBox>(keys::PopBeforeSmtp);
    if (!box->isChecked()) return;
    const SystemSettings &s = station_.settings();
    auto text = [this](TextKey key) { return find<QLineEdit>(key)->text(); };
    const PopAccountFields fields{text(keys::PopServer), s.get(keys::PopServer),
                                  text(keys::PopUser),   s.get(keys::PopUser),
                                  text(keys::PopPassword), s.get(keys::PopPassword)};
    if (!popAccountIncomplete(fields)) return;
    infoBox(station_.texts().msg(QStringLiteral("msg_pop_config")));
    box->setChecked(false);
}

// The proxy fields are used only with the proxy box ticked; ticking it offers the session's
// own proxy.
void SettingsPageControls::proxyToggled() {
    const bool on = find<QCheckBox>(keys::UseProxy)->isChecked();
    auto *host = find<QLineEdit>(keys::ProxyHost);
    auto *port = find<QLineEdit>(keys::ProxyPort);
    enableField(host, on);
    enableField(port, on);
    if (!on) return;
    // Only on ticking: a session proxy without a host leaves the fields as the operator typed
    // them.
    const ProxySetting proxy = proxySetting();
    if (proxy.host.isEmpty()) return;
    host->setText(proxy.host);
    port->setText(proxy.port);
}

// The check reads the stored FTP server, not the page's field, so a server typed but not yet saved
// still counts as empty. "Yes" opens page 2 (Remote) and checks its page button so the button row
// matches; "No" keeps the tick.
void SettingsPageControls::recordingUploadToggled() {
    if (!find<QCheckBox>(keys::UploadRecordings)->isChecked()) return;
    if (!station_.settings().get(keys::FtpServer).isEmpty()) return;
    if (askYesNo(station_.texts().msg(QStringLiteral("msg_ftp_config")))) {
        pages_.settingsTabs->setCurrentIndex(2);
        pages_.pageButtons[2]->setChecked(true);
    }
}

}  // namespace vc
