// The mail and FTP boxes of the Remote page and the FTP mirror box of the Recording page.
#include <QCheckBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QToolButton>

#include "ftp/ftp_settings.h"
#include "mail/mail_page_rules.h"
#include "station/station.h"
#include "ui/settings_page_controls.h"

namespace vc {

void SettingsPageControls::buildTransfers() {
    connect(find<QCheckBox>("CB_smtp_auth"), &QCheckBox::clicked, this, &SettingsPageControls::CB_smtp_authClick);
    connect(find<QCheckBox>("CB_pop4smtp"), &QCheckBox::clicked, this, &SettingsPageControls::CB_pop4smtpClick);
    connect(find<QCheckBox>("CB_net_proxy"), &QCheckBox::clicked, this, &SettingsPageControls::CB_net_proxyClick);
    connect(find<QCheckBox>("CB_rec_ftp"), &QCheckBox::clicked, this, &SettingsPageControls::CB_rec_ftpClick);
}

// The user name, password and POP before SMTP matter only with authentication.
void SettingsPageControls::CB_smtp_authClick() {
    const bool on = find<QCheckBox>("CB_smtp_auth")->isChecked();
    for (const char *name : {"CB_pop4smtp", "E_smtp_user", "E_smtp_pass"}) find<QWidget>(QLatin1String(name))->setEnabled(on);
}

void SettingsPageControls::CB_pop4smtpClick() {
    auto *box = find<QCheckBox>("CB_pop4smtp");
    if (!box->isChecked()) return;
    const SystemSettings &s = station_.settings();
    auto text = [this](const char *name) { return find<QLineEdit>(QLatin1String(name))->text(); };
    const PopAccountFields fields{text("E_pop"),      s.value(QStringLiteral("E_pop")),
                                  text("E_pop_user"), s.value(QStringLiteral("E_pop_user")),
                                  text("E_pop_pass"), s.value(QStringLiteral("E_pop_pass"))};
    if (!popAccountIncomplete(fields)) return;
    infoBox(station_.texts().msg(QStringLiteral("msg_pop_config")));
    box->setChecked(false);
}

// The proxy fields are used only with the proxy box ticked; ticking it offers the session's
// own proxy.
void SettingsPageControls::CB_net_proxyClick() {
    const bool on = find<QCheckBox>("CB_net_proxy")->isChecked();
    auto *host = find<QLineEdit>("E_net_proxy");
    auto *port = find<QLineEdit>("E_net_port");
    enableField(host, on);
    enableField(port, on);
    if (!on) return;
    const ProxySetting proxy = GetProxy();
    if (proxy.host.isEmpty()) return;
    host->setText(proxy.host);
    port->setText(proxy.port);
}

void SettingsPageControls::CB_rec_ftpClick() {
    if (!find<QCheckBox>("CB_rec_ftp")->isChecked()) return;
    if (!station_.settings().value(QStringLiteral("E_ftp_server")).isEmpty()) return;
    if (askYesNo(station_.texts().msg(QStringLiteral("msg_ftp_config")))) {
        pages_.PGC_sys->setCurrentIndex(2);
        pages_.pageButtons[2]->setChecked(true);
    }
}

}  // namespace vc
