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
    nameEdit = edit("E_net_name", entry.name);
    urlEdit = edit("E_net_url", parts.address);
    urlEdit->setMinimumWidth(360);
    userEdit = edit("E_net_user", parts.user);
    passwordEdit = edit("E_net_pass", parts.password);
    passwordEdit->setEchoMode(QLineEdit::Password);
    testSourceButton = new QToolButton(this);
    testSourceButton->setObjectName(QStringLiteral("SB_net_test"));
    testSourceButton->setText(texts.msg(QStringLiteral("dlg_net_test")));
    stateLabel = new QLabel(this);
    stateLabel->setObjectName(QStringLiteral("L_net_state"));
    stateLabel->setWordWrap(true);
    pictureLabel = new QLabel(this);
    pictureLabel->setObjectName(QStringLiteral("L_net_picture"));
    pictureLabel->setFixedSize(320, 240);
    pictureLabel->setStyleSheet(QStringLiteral("background: black"));

    auto *form = new QFormLayout;
    form->addRow(texts.msg(QStringLiteral("dlg_net_name")), nameEdit);
    form->addRow(texts.msg(QStringLiteral("dlg_net_url")), urlEdit);
    form->addRow(texts.msg(QStringLiteral("dlg_net_user")), userEdit);
    form->addRow(texts.msg(QStringLiteral("dlg_net_pass")), passwordEdit);
    slotCombo = new QComboBox(this);
    slotCombo->setObjectName(QStringLiteral("CB_net_slot"));
    slotCaption_ = new QLabel(texts.msg(QStringLiteral("dlg_net_slot")), this);
    form->addRow(slotCaption_, slotCombo);
    slotCombo->hide();
    slotCaption_->hide();
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(testSourceButton);
    layout->addWidget(stateLabel);
    layout->addWidget(pictureLabel);
    layout->addWidget(buttons);

    connect(testSourceButton, &QToolButton::clicked, this, &NetworkCameraForm::testSource);
    connect(probe_, &SourceProbe::finished, this, [this](const QImage &picture, SourceProblem problem, const QString &) {
        testSourceButton->setEnabled(true);
        if (!picture.isNull()) {
            pictureLabel->setPixmap(QPixmap::fromImage(picture.scaled(320, 240, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
            stateLabel->setText(texts_.msg(QStringLiteral("dlg_net_ok")) +
                                 QStringLiteral("%1 x %2").arg(picture.width()).arg(picture.height()));
            emit testFinished(true);
            return;
        }
        // The plain reason only: the source's own words may quote the address.
        pictureLabel->clear();
        stateLabel->setText(texts_.msg(SourceMessages::problemKey(problem)));
        emit testFinished(false);
    });
}

NetworkCameraForm::~NetworkCameraForm() = default;

SourceEntry NetworkCameraForm::entry() const {
    return {nameEdit->text().trimmed(),
            joinUrlCredentials(urlEdit->text().trimmed(), userEdit->text(), passwordEdit->text())};
}

void NetworkCameraForm::offerSlots(const QStringList &names, int preselected) {
    slotCombo->clear();
    slotCombo->addItems(names);
    slotCombo->setCurrentIndex(preselected);
    slotCombo->show();
    slotCaption_->show();
}

int NetworkCameraForm::chosenSlot() const { return slotCombo->isHidden() ? -1 : slotCombo->currentIndex(); }

bool NetworkCameraForm::isTesting() const { return probe_->isRunning(); }

void NetworkCameraForm::testSource() {
    const SourceEntry e = entry();
    if (e.url.isEmpty()) return;
    testSourceButton->setEnabled(false);
    pictureLabel->clear();
    stateLabel->setText(texts_.msg(QStringLiteral("dlg_net_testing")));
    probe_->start(e.url, 10000);
}

}  // namespace vc
