#include "station/station.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QScreen>
#include <QStorageInfo>
#include <cstdio>

#include "alarm/alarm_actions.h"
#include "alarm/arming_control.h"
#include "alarm/motion_alarm.h"
#include "alarm/voice_alert.h"
#include "camera/camera_slots.h"
#include "ftp/ftp_uploader.h"
#include "ftp/split_mirror.h"
#include "integration/integration.h"
#include "integration/station_events.h"
#include "mail/mail_sender.h"
#include "notify/sms/gsm_modem.h"
#include "platform/file_modes.h"
#include "platform/main_thread_watchdog.h"
#include "platform/volumes.h"
#include "recording/storage_manager.h"
#include "recording/storage_text.h"
#include "recording/recording_control.h"
#include "remote/daily_report.h"
#include "remote/remote_control.h"
#include "remote/station_commands.h"
#include "scheduler/scheduler.h"
#include "sensors/sensor_inputs.h"
#include "settings/settings_keys.h"
#include "settings/settings_saver.h"
#include "settings/unreadable_file.h"
#include "web/server_console.h"

// The shipped floor plan is compiled into the static core, which registers it by hand.
static void initMapResource() { Q_INIT_RESOURCE(map); }

namespace vc {
namespace {

// A neutral floor plan of our own stands in until the operator chooses a picture.
void seedFloorMap(const QString &profileFolder) {
    const QString target = profileFolder + QStringLiteral("FloorMap.jpg");
    if (QFile::exists(target)) return;
    initMapResource();
    if (QFile::copy(QStringLiteral(":/map/FloorMap.jpg"), target))
        QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

}  // namespace

Station::Station(const ProgramFolders &folders, QObject *parent) : QObject(parent), folders_(folders) {
    keepNewFilesPrivate();
    const int watchdogMs = MainThreadWatchdog::configuredThresholdMs();
    if (watchdogMs > 0 && QCoreApplication::instance()) {
        watchdog_ = std::make_unique<MainThreadWatchdog>(watchdogMs);
        connect(watchdog_.get(), &MainThreadWatchdog::stalled, this, [this](const MainThreadStall &stall) {
            const QString text = texts_.msg(QStringLiteral("log_main_stall")) + stall.text();
            std::fprintf(stderr, "vigilcore: %s\n", text.toLocal8Bit().constData());
            log_.logLine(text, grade::Warning);
        });
    }
    cameras_ = std::make_unique<CameraSlots>(folders_, logFolder_, texts_, log_);
    recording_ = std::make_unique<RecordingControl>(*cameras_, logFolder_, texts_, log_);
    volumes_ = makeSystemVolumes();
    storage_ = std::make_unique<StorageManager>(
        StorageManager::Seams{folders_, settings_, texts_, log_, log_, logFolder_}, *volumes_, recording_.get());
    voice_ = std::make_unique<VoiceAlert>(folders_.profile());
    modem_ = std::make_unique<GsmModem>(settings_, texts_, log_);
    // An event database that could not be opened is tried again at every storage tick.
    connect(&storage_->storageTimer, &QTimer::timeout, &log_, &EventLog::reopenIfClosed);
    arming_ = std::make_unique<ArmingControl>(*cameras_, settings_, texts_, log_);
    alarmActions_ = std::make_unique<AlarmActions>(AlarmActions::Seams{folders_, logFolder_, settings_, texts_, log_},
                                                   *cameras_, *recording_, *voice_, *modem_);
    alarms_ = std::make_unique<MotionAlarmActions>(MotionAlarmActions::Seams{texts_, log_}, *cameras_, *alarmActions_,
                                                   *voice_);
    arming_->motionAlarm = [this](int n) { alarms_->motionAlarm(n); };
    // A camera that is no longer watched ends its episode: arming again starts afresh.
    connect(arming_.get(), &ArmingControl::disarmed, alarms_.get(), &MotionAlarmActions::endEpisode);
    scheduler_ = std::make_unique<Scheduler>(Scheduler::Seams{folders_, texts_, log_}, *cameras_, *recording_, *arming_);
    sensors_ = std::make_unique<SensorInputs>(settings_, *arming_, *alarmActions_);
    // The report counts the alarm pipeline's start events.
    report_ = std::make_unique<DailyReport>(DailyReport::Seams{folders_, settings_, texts_, log_, logFolder_}, *cameras_,
                                            alarmActions_->counters().cameraAlarms(),
                                            alarmActions_->counters().sensorAlarms());
    storage_->tickEnded = [this] { report_->dayTick(); };
    mail_ = std::make_unique<MailSender>(MailSender::Seams{folders_, settings_, texts_, log_});
    mail_->cameraTitle = [this](int n) { return cameras_->slot(n).title(); };
    ftp_ = std::make_unique<FtpUploader>(FtpUploader::Seams{folders_, settings_, texts_, log_}, *cameras_, *arming_);
    mirror_ = std::make_unique<SplitMirror>(SplitMirror::Seams{folders_, settings_, texts_, log_},
                                            storage_->splitQueues(), *cameras_);
    saver_ = std::make_unique<SettingsSaver>(folders_.systemFile());
    remote_ = std::make_unique<RemoteControl>(RemoteControl::Seams{folders_, settings_, texts_, log_}, *cameras_,
                                              *recording_, *arming_);
    remote_->commands().report = [this] { report_->sendReportNow(); };
    remote_->commands().sensorState = [this](int s) { return sensors_->light(s) == SensorLight::Triggered; };
    remote_->commands().ftpSwitch = [this](int n) { ftp_->toggleUpload(n); };
    // Events out by MQTT, commands in through the remote command interpreter. The events'
    // adapter wraps the alarm call set above.
    integration_ = std::make_unique<Integration>(Integration::Seams{folders_, settings_, texts_, log_}, *cameras_,
                                                 remote_->commands());
    stationEvents_ = std::make_unique<StationEvents>(
        StationEvents::Sources{*cameras_, alarmActions_->observers(), *sensors_, log_, texts_, settings_});
    connect(stationEvents_.get(), &StationEvents::happened, integration_.get(), &Integration::handle);
    connect(saver_.get(), &SettingsSaver::saveFailed, this,
            [this](const QString &error) { log_.logLine(error, grade::Error); });
    // An alert that started but could not be played says so like one that could not start.
    connect(voice_.get(), &VoiceAlert::playFailed, this, [this](int index, AlertKind kind) {
        const bool camera = kind == AlertKind::CAMERA;
        log_.logLine(texts_.msg(camera ? QStringLiteral("msg_snd_err1") : QStringLiteral("msg_sensor_snd_err1")) +
                     QString::number(index) +
                     texts_.msg(camera ? QStringLiteral("msg_snd_err2") : QStringLiteral("msg_sensor_snd_err2")),
                 grade::Warning);
    });
}

Station::~Station() = default;

QString Station::freeSpaceText(qint64 freeMb) {
    return groupedMb(freeMb);
}

QRect Station::initialGeometry() const {
    const auto &s = settings_;
    if (view_.geometryStored) {
        return QRect(s.text(keys::WindowLeft).toInt(),
                     s.text(keys::WindowTop).toInt(),
                     s.text(keys::WindowWidth).toInt(),
                     s.text(keys::WindowHeight).toInt());
    }
    // No stored place: the whole first monitor.
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        if (!app->screens().isEmpty()) return app->screens().first()->geometry();
    return QRect(0, 0, 1378, 887);
}

void Station::startUp() {
    const ProgramFolders &f = folders_;
    QDir().mkpath(f.emailCache());
    QDir().mkpath(f.ftpCache());
    QDir().mkpath(f.profile());
    seedFloorMap(f.profile());
    VoiceAlert::seedDefaultAlerts(f.profile());

    log_.open(f.database());

    InterfaceTexts::seedLanguageFolder(f.lang());
    const QString language = f.lang() + QStringLiteral("default.lan");
    texts_.load(language);
    if (!texts_.loadProblem().isEmpty())
        log_.logLine(texts_.msg(QStringLiteral("log_lang_fallback")) + u' ' + language + QStringLiteral(" (") +
                     texts_.loadProblem() + u')',
                 grade::Warning);

    loadSystemSettings();

    scheduler_->load();

    view_.geometryStored = !settings_.text(keys::WindowLeft).isEmpty() &&
                           !settings_.text(keys::WindowTop).isEmpty();
    view_.geometry = initialGeometry();

    // Without a port, sensor input goes off; the poll runs from here on either way.
    sensors_->detectParallelPort();
    sensors_->sensorPollTimer.start();

    modem_->openAtStartUp();

    const qint64 freeMb = QStorageInfo(QDir::currentPath()).bytesAvailable() / 1024 / 1024;
    log_.logLine(texts_.msg(QStringLiteral("log_sys_up")) + freeSpaceText(freeMb) +
                 texts_.msg(QStringLiteral("log_free_space")),
             grade::Plain);

    storage_->chooseLogFolder();

    remote_->startUp();
    integration_->applySettings();
    applyWebConsole();

    const QString lastView = normalisedLastView(settings_.text(keys::LastView));
    settings_.setText(keys::LastView, lastView);
    view_.layout = ViewLayout(lastView.toInt());

    cameras_->fillDeviceLists();

    storage_->storageTimer.start();
    scheduler_->scheduleTimer.start();
    ftp_->start();
    mail_->start();
    mirror_->start();

    startTimer_ = std::make_unique<QTimer>();
    startTimer_->setObjectName(QStringLiteral("Timer"));
    startTimer_->setSingleShot(true);
    startTimer_->setInterval(2000);
    connect(startTimer_.get(), &QTimer::timeout, this, &Station::loadCameras);
    startTimer_->start();
}

// No system.dat yet is a fresh install: the defaults, and the file at the first save. One
// that cannot be read is moved aside before anything could be saved over it.
void Station::loadSystemSettings() {
    const QString file = folders_.systemFile();
    if (!QFileInfo::exists(file)) {
        log_.logLine(texts_.msg(QStringLiteral("log_sys_first_start")), grade::Plain);
        return;
    }
    QString problem;
    if (settings_.loadFile(file, &problem)) return;
    const KeptAside kept = keepUnreadableFile(file);
    if (kept.keptAs.isEmpty())
        settings_.refuseSaves(file + QStringLiteral(": ") + texts_.msg(QStringLiteral("log_file_not_kept")) + kept.error);
    const QString line = unreadableFileLine(texts_, texts_.msg(QStringLiteral("msg_sys_prof_err")), file, problem, kept);
    std::fprintf(stderr, "vigilcore: %s\n", line.toLocal8Bit().constData());
    log_.logLine(line, grade::Alarm);
}

void Station::startCamerasNow() {
    if (!startTimer_ || !startTimer_->isActive()) return;
    startTimer_->stop();
    loadCameras();
}

void Station::loadCameras() {
    // The camera pass needs the device list: a start-up scan still under way defers it.
    if (!cameras_->devices().isLoaded()) {
        connect(&cameras_->devices(), &DeviceCatalogue::changed, this, &Station::loadCameras, Qt::SingleShotConnection);
        return;
    }
    emit cameraStartBegins();
    cameras_->loadCameras();
    storage_->storageTimer.start(0);  // the first storage pass moves recordings off the holding files now
    log_.logLine(texts_.msg(QStringLiteral("log_sys_ready")), grade::Plain);
    startTimer_.release()->deleteLater();
}

bool Station::showsOnScreen(const LogLine &line) const {
    return !line.protocol || settings_.get(keys::ShowProtocolLines);
}

bool Station::exitStation(ExitMode mode) {
    if (exited_) return true;
    if (mode == ExitMode::Ask && confirmExit &&
        !confirmExit(texts_.msg(QStringLiteral("log_exit_confirm"))))
        return false;

    log_.logLine(texts_.msg(QStringLiteral("log_sys_down")), grade::Plain);
    auto &s = settings_;
    if (view_.layout != ViewLayout::Map)
        s.set(keys::LastView, int(view_.layout));
    s.set(keys::WindowLeft, view_.geometry.left());
    s.set(keys::WindowTop, view_.geometry.top());
    s.set(keys::WindowWidth, view_.geometry.width());
    s.set(keys::WindowHeight, view_.geometry.height());
    s.set(keys::LastLogFolder, logFolder_.path());

    QString saveError;
    // After any save still under way on the worker: this content is the newest.
    if (!saver_->saveNow(s, &saveError)) {
        std::fprintf(stderr, "vigilcore: %s\n", saveError.toLocal8Bit().constData());
        log_.logLine(saveError, grade::Alarm);
        // Asked by the operator: stay up so the cause can be mended. Told by the system: go.
        if (mode == ExitMode::Ask) return false;
    }

    // Entries stored since the scheduler page last closed.
    QString scheduleError;
    if (!scheduler_->saveIfChanged(&scheduleError))
        log_.logLine(texts_.msg(QStringLiteral("log_sch_save_err")) + scheduleError, grade::Error);

    exited_ = true;
    web_.reset();  // no browser changes anything while the station goes down
    emit stopAllCameras();
    cameras_->stopAll();
    emit exiting();
    QCoreApplication::quit();
    return true;
}

void Station::saveSettingsFromConsole() {
    QString error;
    if (!saver_->saveNow(settings_, &error)) log_.logLine(error, grade::Error);
    remote_->settingsSaved();
    integration_->applySettings();
    // A console restarting itself answers the request that asked for it first.
    QTimer::singleShot(0, this, &Station::applyWebConsole);
}

void Station::applyWebConsole() {
    const SystemSettings &s = settings_;
    if (!s.get(keys::WebConsoleOn)) {
        web_.reset();
        webSettingsApplied_.clear();
        return;
    }
    // A running console is left alone unless what it was started with changed.
    const QString wanted = QStringList{QString::number(s.get(keys::WebPort)), QString::number(s.get(keys::WebRedirectPort)),
                                       s.get(keys::WebCertificate), s.get(keys::WebKey),
                                       QString::number(s.get(keys::WebIdleMinutes)), s.get(keys::ListenAddress)}
                               .join(u'\n');
    if (web_ && wanted == webSettingsApplied_) return;
    if (!web_) {
        WebStation parts{folders_, settings_, texts_, log_, logFolder_, *cameras_, *recording_, *arming_, *scheduler_,
                         *remote_, {}};
        // What the window does after its settings pages are saved.
        parts.settingsSaved = [this] { saveSettingsFromConsole(); };
        web_ = std::make_unique<WebConsole>(parts);
    }
    webSettingsApplied_ = wanted;
    web_->start();
}

}  // namespace vc
