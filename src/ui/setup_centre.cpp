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
    window_ = std::make_unique<TFormSetup>(&window);
    connect(&link_, &CentreLink::openRequested, this, &SetupCentre::SB_SetupClick);
    errorBox = [this](const QString &text) {
        // Nobody can answer a box on the offscreen platform: the log keeps the text.
        if (QGuiApplication::platformName() == QLatin1String("offscreen")) return;
        QMessageBox::critical(window_.get(), QStringLiteral("Vigilcore"), text);
    };

    const CentrePages &p = pages_;
    connect(p.SB_setup_close, &QToolButton::clicked, this, &SetupCentre::SB_setup_closeClick);
    connect(p.SB_sysset, &QToolButton::clicked, this, &SetupCentre::SB_syssetClick);
    cameraPage_ = new CameraPage(station_, p.Tab_camset, this);
    cameraPage_->openFtpSettings = [this] {
        SB_syssetClick();
        SB_sys_generalClick(2);  // Remote: its first sub-page holds the FTP server
    };
    cameraPage_->openAlarmSettings = [this] {
        SB_syssetClick();
        SB_sys_generalClick(3);  // Alarm: record on motion and its length
    };
    connect(cameraPage_->controls().SB_camset_close, &QToolButton::clicked, this, &SetupCentre::SB_cancelClick);
    connect(p.SB_camset, &QToolButton::clicked, this, [this] {
        select(pages_.Tab_camset);
        cameraPage_->SB_camsetClick();
    });
    connect(p.SB_scheduler, &QToolButton::clicked, this, [this] { select(pages_.Tab_scheduler); });
    connect(p.SB_record, &QToolButton::clicked, this, [this] { station_.recording().SB_recordClick(); });
    connect(p.SB_arm, &QToolButton::clicked, this, [this] { station_.arming().SB_armClick(); });
    connect(p.SB_ftp, &QToolButton::clicked, this, [this] { station_.ftp().SB_ftpClick(); });
    connect(p.SB_log, &QToolButton::clicked, &link_, &CentreLink::logRequested);
    connect(p.SB_about, &QToolButton::clicked, this, &SetupCentre::SB_aboutClick);
    connect(p.SB_help, &QToolButton::clicked, this, &SetupCentre::SB_helpClick);
    connect(p.SB_login, &QToolButton::clicked, this, &SetupCentre::SB_loginClick);
    connect(p.E_login_pass, &QLineEdit::returnPressed, this, &SetupCentre::SB_loginClick);
    connect(p.SB_login_cancel, &QToolButton::clicked, this, &SetupCentre::SB_login_cancelClick);
    connect(p.SB_about_close, &QToolButton::clicked, this, &SetupCentre::SB_cancelClick);
    for (QToolButton *b : p.sys.pageButtons)
        connect(b, &QToolButton::clicked, this, [this, b] { SB_sys_generalClick(b->property("tag").toInt()); });
    connect(p.sys.SB_save, &QToolButton::clicked, this, &SetupCentre::SB_saveClick);
    connect(p.sys.SB_cancel, &QToolButton::clicked, this, &SetupCentre::SB_cancelClick);
    connect(p.sys.SB_sys_help, &QToolButton::clicked, this, &SetupCentre::SB_sys_helpClick);
    connect(control<QCheckBox>(p.sys.Tab_sys, keys::TranslucentWindows), &QCheckBox::clicked, this,
            &SetupCentre::CB_general_translucentClick);

    guards_ = new NumericGuards(this);
    guards_->install(p.sys.Tab_sys);
    controls_ = new SettingsPageControls(station_, map_, p.sys, this);
    controls_->errorBox = [this](const QString &text) { errorBox(text); };
    auto *schedulerPage = new SchedulerPage(station_.scheduler(), station_.texts(), p.Tab_scheduler, this);
    cameraPage_->openHelp = [this](const QString &topic) { helpWindow().showTopic(topic); };
    connect(schedulerPage, &SchedulerPage::helpRequested, this, [this](const QString &topic) { helpWindow().showTopic(topic); });
    connect(schedulerPage, &SchedulerPage::closed, this, [this] { select(pages_.Tab_log); });
    connect(this, &SetupCentre::remoteControlSettingsSaved, this, [this] {
        if (!station_.remote().settingsSaved())
            errorBox(station_.texts().msg(QStringLiteral("msg_invalid_tcp_port")));
        station_.integration().applySettings();
    });

    for (QWidget *w : {static_cast<QWidget *>(window_.get()), static_cast<QWidget *>(&mainWindow_)}) {
        auto *f1 = new QShortcut(QKeySequence(Qt::Key_F1), w);
        connect(f1, &QShortcut::activated, this, &SetupCentre::showContextHelp);
    }
}

SetupCentre::~SetupCentre() = default;

void SetupCentre::select(QWidget *page) { pages_.PGC->setCurrentWidget(page); }

bool SetupCentre::translucent() const { return window_->windowOpacity() < 1.0; }

void SetupCentre::applyTranslucency(bool on) { window_->setWindowOpacity(on ? kTranslucentOpacity : 1.0); }

void SetupCentre::SB_SetupClick() {
    SystemSettings &settings = station_.settings();
    select(settings.get(keys::ConfigurationPassword) ? pages_.Tab_login : pages_.Tab_log);
    QTabWidget *PGC = pages_.PGC;
    if (PGC->parentWidget() != window_.get()) {
        PGC->setParent(window_.get());
        if (!window_->layout()) {
            auto *layout = new QVBoxLayout(window_.get());
            layout->setContentsMargins(8, 8, 8, 8);
        }
        window_->layout()->addWidget(PGC);
    }
    PGC->show();
    if (settings.text(keys::TranslucentWindows).isEmpty())
        settings.set(keys::TranslucentWindows, true);
    applyTranslucency(settings.get(keys::TranslucentWindows));
    QCoreApplication::processEvents();
    window_->move(mainWindow_.geometry().center() - window_->rect().center());
    window_->show();
    window_->raise();
    window_->activateWindow();
}

void SetupCentre::SB_setup_closeClick() {
    window_->hide();
    select(pages_.Tab_blank);
}

void SetupCentre::SB_loginClick() {
    const bool ok = loginAccepted(station_.settings(), pages_.E_login_user->text(), pages_.E_login_pass->text());
    pages_.E_login_user->clear();
    pages_.E_login_pass->clear();
    if (ok) {
        select(pages_.Tab_log);
        return;
    }
    errorBox(station_.texts().msg(QStringLiteral("msg_login_fail")));
    SB_setup_closeClick();
}

void SetupCentre::SB_login_cancelClick() {
    pages_.E_login_user->clear();
    pages_.E_login_pass->clear();
    SB_setup_closeClick();
}

void SetupCentre::SB_syssetClick() {
    select(pages_.sys.Tab_sys);
    controls_->beforeFill();
    fillPages(pages_.sys.PGC_sys, station_.settings());
    QCoreApplication::processEvents();
    controls_->afterFill();
}

void SetupCentre::SB_sys_generalClick(int tag) {
    pages_.sys.PGC_sys->setCurrentIndex(tag);
    pages_.sys.pageButtons[tag]->setChecked(true);
}

void SetupCentre::SB_saveClick() {
    QWidget *sys = pages_.sys.Tab_sys;
    auto field = [sys](TextKey key) { return control<QLineEdit>(sys, key); };
    auto ticked = [sys](FlagKey key) { return control<QCheckBox>(sys, key)->isChecked(); };
    field(keys::FtpFolder)->setText(withTrailingSeparator(field(keys::FtpFolder)->text()));
    field(keys::RecordingCopyFolder)->setText(withTrailingSeparator(field(keys::RecordingCopyFolder)->text()));

    const QString refusal = saveRefusal({field(keys::Password)->text(), field(keys::PasswordRepeated)->text(),
                                         ticked(keys::MailCommands), ticked(keys::CommandPort),
                                         field(keys::CommandAuthCode)->text()});
    if (!refusal.isEmpty()) {
        errorBox(station_.texts().msg(refusal));
        return;
    }

    SystemSettings &settings = station_.settings();
    QList<MarkerPlace> markers;
    for (int n = 0; n < 16; ++n) markers.append({map_.cameraMarker(n)->objectName(), map_.cameraMarker(n)->pos()});
    for (int s = 0; s < 8; ++s) markers.append({map_.sensorMarker(s)->objectName(), map_.sensorMarker(s)->pos()});
    CollectSystemSettings(settings.System, pageValues(pages_.sys.PGC_sys), markers);

    emit remoteControlSettingsSaved();
    cameraPage_->showMotionRecording();

    const bool strips = !settings.get(keys::HideCameraStrips);
    emit link_.buttonStripsShown(strips);

    applyAutostart(settings.get(keys::StartWithDesktop), QCoreApplication::applicationFilePath());

    QString error;
    if (!settings.SaveSystemFile(station_.folders().systemFile(), &error)) {
        const QString text = station_.texts().msg(QStringLiteral("msg_sys_save_err")) + error;
        station_.log().Log(text, grade::Error);
        errorBox(text);
    }
    select(pages_.Tab_log);
}

void SetupCentre::SB_cancelClick() {
    if (cameraPage_->isConfiguring()) {
        if (cameraPage_->askYesNo(station_.texts().msg(QStringLiteral("msg_cam_saveconfig")))) cameraPage_->SB_camset_saveClick();
        else cameraPage_->SB_camset_cancelClick();
    }
    select(pages_.Tab_log);
}

void SetupCentre::CB_general_translucentClick(bool checked) { applyTranslucency(checked); }

void SetupCentre::SB_aboutClick() { select(pages_.Tab_about); }

HelpWindow &SetupCentre::helpWindow() {
    // Made at first use: by then the language file is loaded and its captions are known.
    if (!help_) help_ = new HelpWindow(station_.texts().Lang, station_.folders().program, &mainWindow_);
    return *help_;
}

void SetupCentre::SB_helpClick() { helpWindow().showTopic(QStringLiteral("ConfigurationCenter")); }

void SetupCentre::SB_sys_helpClick() {
    QWidget *page = pages_.sys.PGC_sys->currentWidget();
    helpWindow().showTopic(page->property("helpTopic").toString());
}

void SetupCentre::showContextHelp() {
    QWidget *current = pages_.PGC->currentWidget();
    if (!window_->isVisible() || current == pages_.Tab_blank) {
        helpWindow().showTopic(helpTopicOfContext(1080));
    } else if (current == pages_.sys.Tab_sys) {
        SB_sys_helpClick();
    } else {
        const int context = current == pages_.Tab_camset ? 1130 : current == pages_.Tab_scheduler ? 1190 : 1090;
        helpWindow().showTopic(helpTopicOfContext(context));
    }
}

}  // namespace vc
