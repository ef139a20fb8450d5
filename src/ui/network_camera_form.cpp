#include "ui/network_camera_form.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QToolButton>
#include <QVBoxLayout>

#include "camera/source_messages.h"
#include "camera/source_probe.h"
#include "settings/interface_texts.h"

namespace vc {

NetworkCameraForm::NetworkCameraForm(const InterfaceTexts &texts, const SourceEntry &entry, QWidget *parent)
    : QDialog(parent), texts_(texts), probe_(new SourceProbe(this)) {
    setObjectName(QStringLiteral("NetworkCameraForm"));
    setWindowTitle(texts.msg(QStringLiteral("dlg_net_title")));
    const UrlParts parts = splitUrlCredentials(entry.url);
    auto edit = [this](const char *name, const QString &text) {
        auto *e = new QLineEdit(text, this);
        e->setObjectName(QLatin1String(name));
        return e;
    };
    E_net_name = edit("E_net_name", entry.name);
    E_net_url = edit("E_net_url", parts.address);
    E_net_url->setMinimumWidth(360);
    E_net_user = edit("E_net_user", parts.user);
    E_net_pass = edit("E_net_pass", parts.password);
    E_net_pass->setEchoMode(QLineEdit::Password);
    SB_net_test = new QToolButton(this);
    SB_net_test->setObjectName(QStringLiteral("SB_net_test"));
    SB_net_test->setText(texts.msg(QStringLiteral("dlg_net_test")));
    L_net_state = new QLabel(this);
    L_net_state->setObjectName(QStringLiteral("L_net_state"));
    L_net_state->setWordWrap(true);
    L_net_picture = new QLabel(this);
    L_net_picture->setObjectName(QStringLiteral("L_net_picture"));
    L_net_picture->setFixedSize(320, 240);
    L_net_picture->setStyleSheet(QStringLiteral("background: black"));

    auto *form = new QFormLayout;
    form->addRow(texts.msg(QStringLiteral("dlg_net_name")), E_net_name);
    form->addRow(texts.msg(QStringLiteral("dlg_net_url")), E_net_url);
    form->addRow(texts.msg(QStringLiteral("dlg_net_user")), E_net_user);
    form->addRow(texts.msg(QStringLiteral("dlg_net_pass")), E_net_pass);
    CB_net_slot = new QComboBox(this);
    CB_net_slot->setObjectName(QStringLiteral("CB_net_slot"));
    slotCaption_ = new QLabel(texts.msg(QStringLiteral("dlg_net_slot")), this);
    form->addRow(slotCaption_, CB_net_slot);
    CB_net_slot->hide();
    slotCaption_->hide();
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(SB_net_test);
    layout->addWidget(L_net_state);
    layout->addWidget(L_net_picture);
    layout->addWidget(buttons);

    connect(SB_net_test, &QToolButton::clicked, this, &NetworkCameraForm::testClick);
    connect(probe_, &SourceProbe::finished, this, [this](const QImage &picture, SourceProblem problem, const QString &) {
        SB_net_test->setEnabled(true);
        if (!picture.isNull()) {
            L_net_picture->setPixmap(QPixmap::fromImage(picture.scaled(320, 240, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
            L_net_state->setText(texts_.msg(QStringLiteral("dlg_net_ok")) +
                                 QStringLiteral("%1 x %2").arg(picture.width()).arg(picture.height()));
            emit testFinished(true);
            return;
        }
        // The plain reason only: the source's own words may quote the address.
        L_net_picture->clear();
        L_net_state->setText(texts_.msg(SourceMessages::problemKey(problem)));
        emit testFinished(false);
    });
}

NetworkCameraForm::~NetworkCameraForm() = default;

SourceEntry NetworkCameraForm::entry() const {
    return {E_net_name->text().trimmed(),
            joinUrlCredentials(E_net_url->text().trimmed(), E_net_user->text(), E_net_pass->text())};
}

void NetworkCameraForm::offerSlots(const QStringList &names, int preselected) {
    CB_net_slot->clear();
    CB_net_slot->addItems(names);
    CB_net_slot->setCurrentIndex(preselected);
    CB_net_slot->show();
    slotCaption_->show();
}

int NetworkCameraForm::chosenSlot() const { return CB_net_slot->isHidden() ? -1 : CB_net_slot->currentIndex(); }

bool NetworkCameraForm::isTesting() const { return probe_->isRunning(); }

void NetworkCameraForm::testClick() {
    const SourceEntry e = entry();
    if (e.url.isEmpty()) return;
    SB_net_test->setEnabled(false);
    L_net_picture->clear();
    L_net_state->setText(texts_.msg(QStringLiteral("dlg_net_testing")));
    probe_->start(e.url, 10000);
}

}  // namespace vc
