/*
 * Runs the configuration window. On an open request it moves the shared page control into its own
 * window, shows the login page or the log page, and centres the window over the main window. The
 * constructor wires the pages' buttons to the station's recording, arming, FTP and help handlers
 * and creates the camera, scheduler and settings controls. Showing the settings runs beforeFill,
 * fillPages and afterFill in that order. Saving checks the password and command rules, collects
 * the page values with the map markers, applies the resulting changes and writes the system file.
 * The help window is made at first use, and F1 opens help matching the current page.
 */
#include "ui/setup_centre.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QShortcut>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "alarm/arming_control.h"
#include "ftp/ftp_uploader.h"
#include "platform/autostart_entry.h"
#include "recording/recording_control.h"
#include "integration/integration.h"
#include "remote/remote_control.h"
#include "settings/settings_form_rules.h"
#include "settings/settings_keys.h"
#include "station/station.h"
#include "ui/centre_link.h"
#include "ui/form_setup.h"
#include "ui/help_topics.h"
#include "ui/help_window.h"
#include "ui/map_controller.h"
#include "ui/numeric_guard.h"
#include "ui/page_scheduler.h"
#include "ui/page_camera.h"
#include "ui/panel.h"
#include "ui/settings_page_controls.h"
#include "ui/settings_walk.h"

namespace vc {
namespace {

// 220/255 is about 0.86; translucent() reports any opacity below 1.0.
constexpr double kTranslucentOpacity = 220.0 / 255.0;

// A page's control is named after the setting it edits.
template <class T, SettingKind Kind>
T *control(QWidget *root, SettingKey<Kind> key) {
    return root->findChild<T *>(key.name());
}

}  // namespace

SetupCentre *makeSetupCentre(Station &station, QWidget &window, CentreLink &link, MapController &map,
                             const CentrePages &pages) {
    return new SetupCentre(station, window, link, map, pages);
}

SetupCentre::SetupCentre(Station &station, QWidget &window, CentreLink &link, MapController &map,
                         const CentrePages &pages)
    : QObject(&window), station_(station), mainWindow_(window), link_(link), map_(map), pages_(pages) {
    window_ = std::make_unique<SetupWindow>(&window);
    connect(&link_, &CentreLink::openRequested, this, &SetupCentre::openSetup);
    errorBox = [this](const QString &text) {
        // Nobody can answer a box on the offscreen platform: the log keeps the text.
        if (QGuiApplication::platformName() == QLatin1String("offscreen")) return;
        QMessageBox::critical(window_.get(), QStringLiteral("Vigilcore"), text);
    };

    const CentrePages &p = pages_;
    connect(p.closeButton, &QToolButton::clicked, this, &SetupCentre::closeSetup);
    connect(p.settingsButton, &QToolButton::clicked, this, &SetupCentre::showSettingsPages);
    cameraPage_ = new CameraPage(station_, p.cameraSheet, this);
    cameraPage_->openFtpSettings = [this] {
        showSettingsPages();
        showSettingsPage(2);  // Remote: its first sub-page holds the FTP server
    };
    cameraPage_->openAlarmSettings = [this] {
        showSettingsPages();
        showSettingsPage(3);  // Alarm: record on motion and its length
    };
    // The camera page's close button goes through cancelSettings, so an unfinished camera
    // configuration is offered for saving.
    connect(cameraPage_->controls().closeButton, &QToolButton::clicked, this, &SetupCentre::cancelSettings);
    connect(p.cameraButton, &QToolButton::clicked, this, [this] {
        select(pages_.cameraSheet);
        cameraPage_->openCameraPage();
    });
    connect(p.schedulerButton, &QToolButton::clicked, this, [this] { select(pages_.schedulerSheet); });
    connect(p.recordAllButton, &QToolButton::clicked, this, [this] { station_.recording().toggleRecordAll(); });
    connect(p.armAllButton, &QToolButton::clicked, this, [this] { station_.arming().toggleArmAll(); });
    connect(p.uploadAllButton, &QToolButton::clicked, this, [this] { station_.ftp().toggleUploadAll(); });
    connect(p.logButton, &QToolButton::clicked, &link_, &CentreLink::logRequested);
    connect(p.aboutButton, &QToolButton::clicked, this, &SetupCentre::showAbout);
    connect(p.helpButton, &QToolButton::clicked, this, &SetupCentre::showHelp);
    connect(p.loginButton, &QToolButton::clicked, this, &SetupCentre::logIn);
    connect(p.loginPasswordEdit, &QLineEdit::returnPressed, this, &SetupCentre::logIn);
    connect(p.loginCancelButton, &QToolButton::clicked, this, &SetupCentre::cancelLogIn);
    connect(p.aboutCloseButton, &QToolButton::clicked, this, &SetupCentre::cancelSettings);
    for (QToolButton *b : p.sys.pageButtons)
        connect(b, &QToolButton::clicked, this, [this, b] { showSettingsPage(b->property("tag").toInt()); });
    connect(p.sys.saveButton, &QToolButton::clicked, this, &SetupCentre::saveSettings);
    connect(p.sys.cancelButton, &QToolButton::clicked, this, &SetupCentre::cancelSettings);
    connect(p.sys.settingsHelpButton, &QToolButton::clicked, this, &SetupCentre::showSettingsHelp);
    // Translucency follows the box as soon as it is clicked, before any save.
    connect(control<QCheckBox>(p.sys.settingsSheet, keys::TranslucentWindows), &QCheckBox::clicked, this,
            &SetupCentre::translucentToggled);

    guards_ = new NumericGuards(this);
    guards_->install(p.sys.settingsSheet);
    controls_ = new SettingsPageControls(station_, map_, p.sys, this);
    controls_->errorBox = [this](const QString &text) { errorBox(text); };
    auto *schedulerPage = new SchedulerPage(station_.scheduler(), station_.texts(), p.schedulerSheet, this);
    cameraPage_->openHelp = [this](const QString &topic) { helpWindow().showTopic(topic); };
    connect(schedulerPage, &SchedulerPage::helpRequested, this, [this](const QString &topic) { helpWindow().showTopic(topic); });
    connect(schedulerPage, &SchedulerPage::closed, this, [this] { select(pages_.logSheet); });
    // An invalid TCP port only brings up the message; the integration and web console settings are
    // applied anyway.
    connect(this, &SetupCentre::remoteControlSettingsSaved, this, [this] {
        if (!station_.remote().settingsSaved())
            errorBox(station_.texts().msg(QStringLiteral("msg_invalid_tcp_port")));
        station_.integration().applySettings();
        station_.applyWebConsole();
    });

    // F1 works in both the configuration window and the main window.
    for (QWidget *w : {static_cast<QWidget *>(window_.get()), static_cast<QWidget *>(&mainWindow_)}) {
        auto *f1 = new QShortcut(QKeySequence(Qt::Key_F1), w);
        connect(f1, &QShortcut::activated, this, &SetupCentre::showContextHelp);
    }
}

SetupCentre::~SetupCentre() = default;

void SetupCentre::select(QWidget *page) { pages_.pageTabs->setCurrentWidget(page); }

bool SetupCentre::translucent() const { return window_->windowOpacity() < 1.0; }

void SetupCentre::applyTranslucency(bool on) { window_->setWindowOpacity(on ? kTranslucentOpacity : 1.0); }

void SetupCentre::openSetup() {
    SystemSettings &settings = station_.settings();
    // With the configuration password flag set, the login page comes first; otherwise the log page
    // is shown.
    select(settings.get(keys::ConfigurationPassword) ? pages_.loginSheet : pages_.logSheet);
    QTabWidget *pageTabs = pages_.pageTabs;
    // The page control is moved into the configuration window once, and the window's layout is
    // created on that first move.
    if (pageTabs->parentWidget() != window_.get()) {
        pageTabs->setParent(window_.get());
        if (!window_->layout()) {
            auto *layout = new QVBoxLayout(window_.get());
            layout->setContentsMargins(8, 8, 8, 8);
        }
        window_->layout()->addWidget(pageTabs);
    }
    pageTabs->show();
    // A missing translucency setting is stored as on before it is applied.
    if (settings.text(keys::TranslucentWindows).isEmpty())
        settings.set(keys::TranslucentWindows, true);
    applyTranslucency(settings.get(keys::TranslucentWindows));
    // Pending events run first so the window's rect is settled before it is centred on the main
    // window.
    QCoreApplication::processEvents();
    window_->move(mainWindow_.geometry().center() - window_->rect().center());
    window_->show();
    window_->raise();
    window_->activateWindow();
}

void SetupCentre::closeSetup() {
    window_->hide();
    select(pages_.blankSheet);
}

void SetupCentre::logIn() {
    const bool ok = loginAccepted(station_.settings(), pages_.loginUserEdit->text(), pages_.loginPasswordEdit->text());
    // Both fields are emptied whether or not the login succeeds, and a failed login closes the
    // window.
    pages_.loginUserEdit->clear();
    pages_.loginPasswordEdit->clear();
    if (ok) {
        select(pages_.logSheet);
        return;
    }
    errorBox(station_.texts().msg(QStringLiteral("msg_login_fail")));
    closeSetup();
}

void SetupCentre::cancelLogIn() {
    pages_.loginUserEdit->clear();
    pages_.loginPasswordEdit->clear();
    closeSetup();
}

void SetupCentre::showSettingsPages() {
    select(pages_.sys.settingsSheet);
    // beforeFill lists the languages so the stored index finds its entry; afterFill runs after
    // pending events so the filled controls are in place.
    controls_->beforeFill();
    fillPages(pages_.sys.settingsTabs, station_.settings());
    QCoreApplication::processEvents();
    controls_->afterFill();
}

void SetupCentre::showSettingsPage(int tag) {
    pages_.sys.settingsTabs->setCurrentIndex(tag);
    pages_.sys.pageButtons[tag]->setChecked(true);
}

void SetupCentre::saveSettings() {
    QWidget *sys = pages_.sys.settingsSheet;
    auto field = [sys](TextKey key) { return control<QLineEdit>(sys, key); };
    auto ticked = [sys](FlagKey key) { return control<QCheckBox>(sys, key)->isChecked(); };
    // The separators are written into the fields themselves so pageValues collects the corrected
    // paths.
    field(keys::FtpFolder)->setText(withTrailingSeparator(field(keys::FtpFolder)->text()));
    field(keys::RecordingCopyFolder)->setText(withTrailingSeparator(field(keys::RecordingCopyFolder)->text()));

    const QString refusal = saveRefusal({field(keys::Password)->text(), field(keys::PasswordRepeated)->text(),
                                         ticked(keys::MailCommands), ticked(keys::CommandPort),
                                         field(keys::CommandAuthCode)->text()});
    // saveRefusal returns a message key, empty when the save is allowed; on refusal nothing is
    // stored and the page stays open.
    if (!refusal.isEmpty()) {
        errorBox(station_.texts().msg(refusal));
        return;
    }

    SystemSettings &settings = station_.settings();
    QList<MarkerPlace> markers;
    // The positions of all 16 camera markers and 8 sensor markers are stored by object name
    // alongside the page values.
    for (int n = 0; n < 16; ++n) markers.append({map_.cameraMarker(n)->objectName(), map_.cameraMarker(n)->pos()});
    for (int s = 0; s < 8; ++s) markers.append({map_.sensorMarker(s)->objectName(), map_.sensorMarker(s)->pos()});
    collectSystemSettings(settings.list(), pageValues(pages_.sys.settingsTabs), markers);

    // The signal runs the remote-control handler connected in the constructor, before the camera,
    // strip and autostart changes are applied.
    emit remoteControlSettingsSaved();
    cameraPage_->showMotionRecording();

    const bool strips = !settings.get(keys::HideCameraStrips);
    emit link_.buttonStripsShown(strips);

    applyAutostart(settings.get(keys::StartWithDesktop), QCoreApplication::applicationFilePath());

    QString error;
    // A failed write is logged and shown with the error text, and the log page is still selected
    // afterwards.
    if (!settings.saveFile(station_.folders().systemFile(), &error)) {
        const QString text = station_.texts().msg(QStringLiteral("msg_sys_save_err")) + error;
        station_.log().logLine(text, grade::Error);
        errorBox(text);
    }
    select(pages_.logSheet);
}

void SetupCentre::cancelSettings() {
    // An unfinished camera configuration is saved on "Yes" and discarded on "No" before the log
    // page is shown.
    if (cameraPage_->isConfiguring()) {
        if (cameraPage_->askYesNo(station_.texts().msg(QStringLiteral("msg_cam_saveconfig")))) cameraPage_->saveCamera();
        else cameraPage_->cancelCamera();
    }
    select(pages_.logSheet);
}

void SetupCentre::translucentToggled(bool checked) { applyTranslucency(checked); }

void SetupCentre::showAbout() { select(pages_.aboutSheet); }

HelpWindow &SetupCentre::helpWindow() {
    // Made at first use: by then the language file is loaded and its captions are known.
    if (!help_) help_ = new HelpWindow(station_.texts().values, station_.folders().program, &mainWindow_);
    return *help_;
}

void SetupCentre::showHelp() { helpWindow().showTopic(QStringLiteral("ConfigurationCenter")); }

void SetupCentre::showSettingsHelp() {
    // The topic comes from the "helpTopic" property that buildSystemPages sets on each outer page,
    // for example "Record" for the Recording page.
    QWidget *page = pages_.sys.settingsTabs->currentWidget();
    helpWindow().showTopic(page->property("helpTopic").toString());
}

void SetupCentre::showContextHelp() {
    QWidget *current = pages_.pageTabs->currentWidget();
    // A hidden window or the blank sheet uses context 1080; the camera sheet uses 1130, the
    // scheduler 1190 and any other page 1090.
    if (!window_->isVisible() || current == pages_.blankSheet) {
        helpWindow().showTopic(helpTopicOfContext(1080));
    } else if (current == pages_.sys.settingsSheet) {
        showSettingsHelp();
    } else {
        const int context = current == pages_.cameraSheet ? 1130 : current == pages_.schedulerSheet ? 1190 : 1090;
        helpWindow().showTopic(helpTopicOfContext(context));
    }
}

}  // namespace vc
