// The General and Storage pages' own controls.
#include <QComboBox>
#include <QEvent>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <QToolButton>
#include <QTreeView>
#include <QCheckBox>

#include "recording/storage_manager.h"
#include "recording/storage_text.h"
#include "remote/daily_report.h"
#include "settings/interface_texts.h"
#include "settings/settings_keys.h"
#include "station/station.h"
#include "ui/map_controller.h"
#include "ui/panel.h"
#include "ui/settings_page_controls.h"

namespace vc {
namespace {

// The drop-down of the language box refills its list first.
class DropDownWatch : public QObject {
public:
    // Parenting the watcher to the box ties its lifetime to the box, so nothing else has to delete
    // it.
    DropDownWatch(QComboBox *box, std::function<void()> dropping) : QObject(box), dropping_(std::move(dropping)) {
        box->installEventFilter(this);
    }

protected:
    // Every mouse press on the box runs the callback before the box itself handles the press.
    // Returning false lets the box still receive the press and open its list, which by then holds
    // the refilled entries.
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::MouseButtonPress) dropping_();
        return false;
    }

private:
    std::function<void()> dropping_;
};

// Only the object name and a text-only style are set here, with no caption. The button is
// identified by its name, the same way as the page's other named controls.
QToolButton *pageButton(const char *name, QWidget *page) {
    auto *b = new QToolButton(page);
    b->setObjectName(QLatin1String(name));
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return b;
}

// The drive list's marks: a filled disk for the volume in use, an outlined one otherwise.
QIcon driveIcon(bool inUse) {
    // A transparent 14 by 14 pixmap holds a rounded rectangle from 1.5 to 12.5 across and 3.5 to
    // 10.5 down. This leaves room inside the square for the 1.5 pixel pen.
    QPixmap pm(14, 14);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x20, 0x60, 0x20), 1.5));
    p.setBrush(inUse ? QColor(0x3c, 0xb0, 0x50) : Qt::transparent);
    p.drawRoundedRect(QRectF(1.5, 3.5, 11, 7), 2, 2);
    return QIcon(pm);
}

}  // namespace

QWidget *SettingsPageControls::root() const { return pages_.settingsSheet; }

// The dialog callables are plain members that callers can replace. With the offscreen platform,
// infoBox shows nothing and askYesNo answers no, so a run without a screen never waits on a modal
// dialog. The build calls look up their controls with find and use them directly, so pages_ must
// already contain them.
SettingsPageControls::SettingsPageControls(Station &station, MapController &map, const SystemPages &pages, QObject *parent)
    : QObject(parent), station_(station), map_(map), pages_(pages) {
    errorBox = [](const QString &) {};
    infoBox = [this](const QString &text) {
        if (QGuiApplication::platformName() == QLatin1String("offscreen")) return;
        QMessageBox::information(pages_.settingsSheet->window(), QStringLiteral("Vigilcore"), text);
    };
    askYesNo = [this](const QString &question) {
        if (QGuiApplication::platformName() == QLatin1String("offscreen")) return false;
        return QMessageBox::question(pages_.settingsSheet->window(), QStringLiteral("Vigilcore"), question,
                                     QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    };
    buildGeneral();
    buildStorage();
    buildAlarm();
    buildSensor();
    buildRemoteControl();
    buildTransfers();
}

void SettingsPageControls::buildGeneral() {
    QWidget *page = pages_.innerPage(QStringLiteral("Tab0_0"));
    QGridLayout *grid = pageGrid(page);
    // Rows are counted before adding, so the new widgets go below whatever the page grid already
    // holds.
    const int row = grid->rowCount();
    auto *langNote = new QLabel(page);
    langNote->setObjectName(QStringLiteral("L_lang_descp"));
    grid->addWidget(langNote, row, 0, 1, 4);
    auto *browse = pageButton("SB_MapLoc", page);
    grid->addWidget(browse, row + 1, 0);
    monitorsLabel = new QLabel(page);
    monitorsLabel->setObjectName(QStringLiteral("L_monitors_detected"));
    grid->addWidget(monitorsLabel, row + 1, 1, 1, 3);
    // An empty stretching row after the last one keeps the added controls packed at the top.
    grid->setRowStretch(grid->rowCount(), 1);

    auto *lang = find<QComboBox>(keys::Language);
    new DropDownWatch(lang, [this] { listLanguages(); });
    connect(lang, &QComboBox::activated, this, &SettingsPageControls::languageChosen);
    connect(browse, &QToolButton::clicked, this, &SettingsPageControls::chooseFloorPicture);
    connect(find<QCheckBox>(keys::DualMonitor), &QCheckBox::clicked, this, &SettingsPageControls::dualMonitorToggled);

    auto *daily = find<QCheckBox>(keys::DailyReport);
    sendReportButton = pageButton("SB_SendReport", page);
    int reportRow = 0, reportColumn = 0;
    // When spareCellOf reports a cell for the daily report box, the send button goes there;
    // otherwise it goes on a new row at the bottom of the grid.
    if (spareCellOf(daily, &reportRow, &reportColumn))
        grid->addWidget(sendReportButton, reportRow, reportColumn);
    else
        grid->addWidget(sendReportButton, grid->rowCount(), 0);
    // The button starts disabled; afterFill and dailyReportToggled set it from the daily report
    // box.
    sendReportButton->setEnabled(false);
    connect(daily, &QCheckBox::clicked, this, &SettingsPageControls::dailyReportToggled);
    connect(sendReportButton, &QToolButton::clicked, this, &SettingsPageControls::sendReportNow);
}

// vc::dailyReportToggled gets the box state, the SMTP server typed in the field and the one in
// saved settings. Its result enables the send button. If it asks for a mail server and the
// operator answers yes, the sheet switches to the third tab and checks that tab's page button.
void SettingsPageControls::dailyReportToggled() {
    const DailyReportBox box =
        vc::dailyReportToggled(find<QCheckBox>(keys::DailyReport)->isChecked(), find<QLineEdit>(keys::SmtpServer)->text(),
                                 station_.settings().get(keys::SmtpServer));
    sendReportButton->setEnabled(box.sendNowEnabled);
    if (box.askMailServer && askYesNo(station_.texts().msg(QStringLiteral("msg_mail_config")))) {
        pages_.settingsTabs->setCurrentIndex(2);
        pages_.pageButtons[2]->setChecked(true);
    }
}

void SettingsPageControls::sendReportNow() { station_.dailyReport().sendReportNow(); }

// The shown text is kept across the refill; if it is no longer among the choices, findText gives
// -1 and the box is left with no current item.
void SettingsPageControls::listLanguages() {
    auto *lang = find<QComboBox>(keys::Language);
    const QString current = lang->currentText();
    lang->clear();
    lang->addItems(InterfaceTexts::languageChoices(station_.folders().lang()));
    lang->setCurrentIndex(lang->findText(current));
}

void SettingsPageControls::languageChosen() {
    InterfaceTexts::chooseLanguage(station_.folders().lang(), find<QComboBox>(keys::Language)->currentText());
}

void SettingsPageControls::chooseFloorPicture() {
    // An empty path leaves the picture field unchanged.
    const QString path = map_.chooseFloorPicture();
    if (!path.isEmpty()) find<QLineEdit>(keys::MapPicture)->setText(path);
}

void SettingsPageControls::dualMonitorToggled(bool checked) {
    QString report;
    // The box takes the state the map controller returns, which can differ from the click. The
    // label changes only when a report came back.
    find<QCheckBox>(keys::DualMonitor)->setChecked(map_.dualMonitorToggled(checked, &report));
    if (!report.isEmpty()) monitorsLabel->setText(report);
}

void SettingsPageControls::buildStorage() {
    QWidget *page = pages_.innerPage(QStringLiteral("Tab1_0"));
    QGridLayout *grid = pageGrid(page);
    const int row = grid->rowCount();
    auto *drives = new QLabel(page);
    drives->setObjectName(QStringLiteral("L_drive"));
    grid->addWidget(drives, row, 0, 1, 2);
    driveListBox = new QListWidget(page);
    driveListBox->setObjectName(QStringLiteral("LB_drive"));
    driveListBox->setSelectionMode(QAbstractItemView::NoSelection);
    grid->addWidget(driveListBox, row + 1, 0, 1, 2);
    auto *foldersCaption = new QLabel(page);
    foldersCaption->setObjectName(QStringLiteral("L_folder_pick"));
    grid->addWidget(foldersCaption, row + 2, 0, 1, 2);
    // The model is owned by this object and lists only directories and drives, without the . and
    // .. entries, from the root "/".
    folders_ = new QFileSystemModel(this);
    folders_->setFilter(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Drives);
    folders_->setRootPath(QStringLiteral("/"));
    folderTree = new QTreeView(page);
    folderTree->setObjectName(QStringLiteral("DirectoryListBox1"));
    folderTree->setModel(folders_);
    // Every column after the first is hidden, so the tree shows folder names only.
    for (int c = 1; c < folders_->columnCount(); ++c) folderTree->hideColumn(c);
    folderTree->setHeaderHidden(true);
    grid->addWidget(folderTree, row + 3, 0, 1, 2);
    auto *assign = pageButton("SB_AssignLogFolder", page);
    grid->addWidget(assign, row + 4, 0);
    grid->setRowStretch(row + 3, 1);
    connect(assign, &QToolButton::clicked, this, &SettingsPageControls::assignLogFolder);
}

void SettingsPageControls::assignLogFolder() {
    // Nothing happens without a current folder. After assigning, the field is reloaded from
    // settings rather than from the chosen path, so it shows the value the storage manager
    // actually stored.
    const QModelIndex index = folderTree->currentIndex();
    if (!index.isValid()) return;
    StorageManager &storage = station_.storage();
    storage.assignLogFolder(folders_->filePath(index));
    find<QLineEdit>(keys::StorageFolder)->setText(station_.settings().get(keys::StorageFolder));
}

void SettingsPageControls::fillDriveList() {
    // The list is rebuilt from scratch; each volume gets a filled mark if it is in use and an
    // outlined one otherwise.
    driveListBox->clear();
    // The volumes are local mounts; their figures come from the kernel at once.
    for (const DriveListItem &item : station_.storage().driveList())
        new QListWidgetItem(driveIcon(item.inUse), item.text, driveListBox);
}

// The language box is refilled before the fill, so it has its choices when values are written into
// it.
void SettingsPageControls::beforeFill() { listLanguages(); }

// Filling sets values without emitting clicked, which fires only on user action. Each dependent
// state is therefore derived again here from the filled values.
void SettingsPageControls::afterFill() {
    showPortChoices();
    fillDriveList();
    const QString user = find<QLineEdit>(keys::StorageFolder)->text();
    // The folder tree selects and scrolls to the stored folder only when it names an existing
    // directory.
    if (!user.isEmpty() && QFileInfo(user).isDir()) {
        const QModelIndex index = folders_->index(user);
        folderTree->setCurrentIndex(index);
        folderTree->scrollTo(index);
    }
    launchProgramToggled();
    showSensorPort();
    sendReportButton->setEnabled(find<QCheckBox>(keys::DailyReport)->isChecked());
    remoteTcpToggled();
    senderFilterToggled();
    showWebFingerprint();
    smtpAuthToggled();
    // The proxy host and port fields are enabled and coloured together with the proxy box.
    const bool proxy = find<QCheckBox>(keys::UseProxy)->isChecked();
    enableField(find<QWidget>(keys::ProxyHost), proxy);
    enableField(find<QWidget>(keys::ProxyPort), proxy);
}

}  // namespace vc
