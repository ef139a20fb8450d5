/*
 * A dialog for entering or editing a network camera source: name, address, user and password. The
 * credentials are split out of the stored URL on entry and joined back into it by entry(). Three
 * helpers owned by the dialog run asynchronously and answer by signal. SourceProbe tests the
 * address and shows a picture, OnvifDiscovery lists cameras found on the network, and
 * OnvifStreamQuery reads a chosen camera's main and sub stream addresses after a login window. The
 * slot chooser, the sub-stream field and the camera search stay hidden until offerSlots shows
 * them; until then chosenSlot gives -1. Each finished step enables its button again and emits a
 * signal with the outcome.
 */
#include "ui/network_camera_form.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "camera/source_messages.h"
#include "camera/source_probe.h"
#include "net/onvif_stream_query.h"
#include "settings/interface_texts.h"

namespace vc {

NetworkCameraForm::NetworkCameraForm(const InterfaceTexts &texts, const SourceEntry &entry, QWidget *parent)
    : QDialog(parent),
      texts_(texts),
      probe_(new SourceProbe(this)),
      discovery_(new OnvifDiscovery(this)),
      streamQuery_(new OnvifStreamQuery(this)) {
    setObjectName(QStringLiteral("NetworkCameraForm"));
    setWindowTitle(texts.msg(QStringLiteral("dlg_net_title")));
    // Any credentials in the stored URL go into their own fields, and the address field holds the
    // rest.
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
    findCamerasButton = new QToolButton(this);
    findCamerasButton->setObjectName(QStringLiteral("SB_net_find"));
    findCamerasButton->setText(texts.msg(QStringLiteral("dlg_net_find")));
    foundCamerasList = new QTreeWidget(this);
    foundCamerasList->setObjectName(QStringLiteral("LV_net_found"));
    foundCamerasList->setRootIsDecorated(false);
    // The column headers come from one text split at semicolons, so the number of parts sets the
    // number of columns.
    foundCamerasList->setHeaderLabels(texts.msg(QStringLiteral("dlg_net_found_column")).split(QLatin1Char(';')));
    foundCamerasList->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    foundCamerasList->setMaximumHeight(120);
    subUrlEdit = edit("E_net_sub_url", QString());

    auto *form = new QFormLayout;
    form->addRow(texts.msg(QStringLiteral("dlg_net_name")), nameEdit);
    form->addRow(texts.msg(QStringLiteral("dlg_net_url")), urlEdit);
    form->addRow(texts.msg(QStringLiteral("dlg_net_user")), userEdit);
    form->addRow(texts.msg(QStringLiteral("dlg_net_pass")), passwordEdit);
    slotCombo = new QComboBox(this);
    slotCombo->setObjectName(QStringLiteral("CB_net_slot"));
    slotCaption_ = new QLabel(texts.msg(QStringLiteral("dlg_net_slot")), this);
    form->addRow(slotCaption_, slotCombo);
    subUrlCaption_ = new QLabel(texts.msg(QStringLiteral("dlg_net_sub_url")), this);
    // Inserted at row 2, so the sub-stream field sits directly under the address and above the
    // user.
    form->insertRow(2, subUrlCaption_, subUrlEdit);
    // Finding cameras and their sub-streams belongs to adding one (offerSlots).
    for (QWidget *w : std::initializer_list<QWidget *>{slotCombo, slotCaption_, subUrlEdit, subUrlCaption_,
                                                        findCamerasButton, foundCamerasList})
        w->hide();
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(findCamerasButton);
    layout->addWidget(foundCamerasList);
    layout->addLayout(form);
    layout->addWidget(testSourceButton);
    layout->addWidget(stateLabel);
    layout->addWidget(pictureLabel);
    layout->addWidget(buttons);

    connect(testSourceButton, &QToolButton::clicked, this, &NetworkCameraForm::testSource);
    connect(probe_, &SourceProbe::finished, this, [this](const QImage &picture, SourceProblem problem, const QString &) {
        // The test button is enabled again on every finish, whether the test succeeded or not.
        testSourceButton->setEnabled(true);
        // A picture means success. It is scaled down to fit 320 x 240, keeping its shape.
        if (!picture.isNull()) {
            pictureLabel->setPixmap(QPixmap::fromImage(picture.scaled(320, 240, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
            // The size given is the picture's own, not the scaled one: a 1920 x 1080 frame is
            // shown as 320 x 180 but reported as 1920 x 1080.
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

    connect(findCamerasButton, &QToolButton::clicked, this, &NetworkCameraForm::findCameras);
    connect(discovery_, &OnvifDiscovery::found, this, [this](const DiscoveredCamera &camera) {
        // Cameras arrive one at a time. found_ is appended in the same order as the list rows, so
        // a row index picks its camera.
        found_.append(camera);
        auto *item = new QTreeWidgetItem(foundCamerasList, {camera.address(), camera.maker, camera.model});
        item->setToolTip(0, camera.endpoint);
    });
    connect(discovery_, &OnvifDiscovery::finished, this, [this](const QList<DiscoveredCamera> &cameras) {
        findCamerasButton->setEnabled(true);
        // The count comes from the list the search hands over when it ends.
        stateLabel->setText(cameras.isEmpty() ? texts_.msg(QStringLiteral("dlg_net_found_none"))
                                              : texts_.msg(QStringLiteral("dlg_net_found")).arg(cameras.size()));
        emit discoveryFinished(int(cameras.size()));
    });
    // An activated row is mapped back to its index in found_.
    connect(foundCamerasList, &QTreeWidget::itemActivated, this,
            [this](QTreeWidgetItem *item) { chooseFoundCamera(foundCamerasList->indexOfTopLevelItem(item)); });
    connect(streamQuery_, &OnvifStreamQuery::finished, this, &NetworkCameraForm::showStreams);
    connect(streamQuery_, &OnvifStreamQuery::failed, this, &NetworkCameraForm::showStreamFailure);
}

NetworkCameraForm::~NetworkCameraForm() = default;

SourceEntry NetworkCameraForm::entry() const {
    // Name and address are trimmed while user and password are kept as typed; joinUrlCredentials
    // then builds one URL from them.
    return {nameEdit->text().trimmed(),
            joinUrlCredentials(urlEdit->text().trimmed(), userEdit->text(), passwordEdit->text())};
}

void NetworkCameraForm::offerSlots(const QStringList &names, int preselected) {
    slotCombo->clear();
    slotCombo->addItems(names);
    slotCombo->setCurrentIndex(preselected);
    // The found-cameras list is not shown here; findCameras shows it when a search starts.
    for (QWidget *w : std::initializer_list<QWidget *>{slotCombo, slotCaption_, subUrlEdit, subUrlCaption_,
                                                        findCamerasButton})
        w->show();
}

QString NetworkCameraForm::subStreamUrl() const {
    const QString address = subUrlEdit->text().trimmed();
    // An empty sub-stream field gives an empty URL rather than a URL built from the credentials
    // alone.
    return address.isEmpty() ? QString() : joinUrlCredentials(address, userEdit->text(), passwordEdit->text());
}

// The combo stays hidden unless offerSlots has run, so -1 marks an edit without a slot choice.
int NetworkCameraForm::chosenSlot() const { return slotCombo->isHidden() ? -1 : slotCombo->currentIndex(); }

bool NetworkCameraForm::isTesting() const { return probe_->isRunning(); }

void NetworkCameraForm::testSource() {
    const SourceEntry e = entry();
    // No test is run without an address. The button stays disabled until the probe answers, so
    // tests do not overlap.
    if (e.url.isEmpty()) return;
    testSourceButton->setEnabled(false);
    pictureLabel->clear();
    stateLabel->setText(texts_.msg(QStringLiteral("dlg_net_testing")));
    probe_->start(e.url, 10000);
}

void NetworkCameraForm::findCameras() {
    // A press while a search is running is ignored; the earlier results are cleared only when a
    // new search starts.
    if (discovery_->isRunning()) return;
    found_.clear();
    foundCamerasList->clear();
    foundCamerasList->show();
    findCamerasButton->setEnabled(false);
    stateLabel->setText(texts_.msg(QStringLiteral("dlg_net_finding")));
    discovery_->start(discoveryOptions_);
}

bool NetworkCameraForm::isReadingStreams() const { return streamQuery_->isRunning(); }

void NetworkCameraForm::chooseFoundCamera(int row) {
    // Out-of-range rows are ignored, and so is any row while a login window is open, so only one
    // login window exists at a time.
    if (row < 0 || row >= found_.size() || login_) return;
    const QString address = found_[row].address();
    // A window of its own, opened without a nested event loop: the form stays alive
    // behind it and the answer comes back by signal.
    login_ = new QDialog(this);
    login_->setObjectName(QStringLiteral("NetworkCameraLogin"));
    login_->setWindowTitle(texts_.msg(QStringLiteral("dlg_net_login_title")));
    // The window deletes itself when closed, and the destroyed connection below clears login_ so
    // another row can be chosen.
    login_->setAttribute(Qt::WA_DeleteOnClose);
    // The user field starts from the form's user, or admin when that is empty; the password always
    // starts empty.
    auto *user = new QLineEdit(userEdit->text().isEmpty() ? QStringLiteral("admin") : userEdit->text(), login_);
    user->setObjectName(QStringLiteral("E_net_login_user"));
    auto *password = new QLineEdit(login_);
    password->setObjectName(QStringLiteral("E_net_login_pass"));
    password->setEchoMode(QLineEdit::Password);
    auto *layout = new QFormLayout(login_);
    auto *caption = new QLabel(texts_.msg(QStringLiteral("dlg_net_login_text")).arg(address), login_);
    caption->setWordWrap(true);
    layout->addRow(caption);
    layout->addRow(texts_.msg(QStringLiteral("dlg_net_user")), user);
    layout->addRow(texts_.msg(QStringLiteral("dlg_net_pass")), password);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, login_);
    layout->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, login_, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, login_, &QDialog::reject);
    // Only OK starts the stream query; Cancel just closes the window.
    connect(login_, &QDialog::accepted, this, [this, address, user, password] {
        readStreams(address, user->text(), password->text());
    });
    connect(login_, &QObject::destroyed, this, [this] { login_ = nullptr; });
    // open() shows the window modal to the form and returns at once.
    login_->open();
}

void NetworkCameraForm::readStreams(const QString &deviceServiceUrl, const QString &user, const QString &password) {
    // The address is kept so that showStreamFailure can name it in the failure text.
    queriedAddress_ = deviceServiceUrl;
    // The credentials go into the form at once: the streams want the same ones.
    userEdit->setText(user);
    passwordEdit->setText(password);
    // The search button stays disabled while the streams are read; showStreams and
    // showStreamFailure both enable it again.
    findCamerasButton->setEnabled(false);
    stateLabel->setText(texts_.msg(QStringLiteral("dlg_net_reading")));
    streamQuery_->start(deviceServiceUrl, user, password);
}

void NetworkCameraForm::showStreams(const OnvifStreams &streams) {
    findCamerasButton->setEnabled(true);
    // Both address fields are replaced by what the camera reported. An empty sub address empties
    // the field, so subStreamUrl becomes empty too.
    urlEdit->setText(streams.mainUri);
    subUrlEdit->setText(streams.subUri);
    // A name is filled in only when the field is empty and editable, built from maker and model:
    // maker Foo and model X1 give Foo X1. Trimming drops the stray space when either part is
    // missing.
    if (nameEdit->text().trimmed().isEmpty() && !nameEdit->isReadOnly())
        nameEdit->setText(QStringList{streams.maker, streams.model}.join(QLatin1Char(' ')).trimmed());
    const auto size = [](const QSize &s) {
        return s.isValid() ? QStringLiteral("%1 x %2").arg(s.width()).arg(s.height()) : QStringLiteral("-");
    };
    stateLabel->setText(texts_.msg(QStringLiteral("dlg_net_read_ok"))
                            .arg(size(streams.mainSize), streams.subUri.isEmpty() ? QStringLiteral("-") : size(streams.subSize)));
    emit streamsRead(true);
}

void NetworkCameraForm::showStreamFailure(OnvifFailure failure, const QString &detail) {
    findCamerasButton->setEnabled(true);
    // The failure kind and the query's detail are turned into text together with the address that
    // was queried.
    stateLabel->setText(onvifFailureText(texts_, failure, queriedAddress_, detail));
    emit streamsRead(false);
}

}  // namespace vc
