/*
 * Builds a running station and carries it from start-up to exit. The constructor creates the
 * station's timers first, then each subsystem in turn, so that every subsystem is handed
 * references to the ones built before it; it also routes the arming control's motion callback to
 * the alarm actions. startUp prepares folders and seed files, opens the log, and loads the texts
 * and settings. It then chooses the window geometry and log folder, starts only the timers some
 * subsystem claimed through handleTimer, and sets a two-second one-shot that starts the cameras.
 * Timers are found by object name among direct children, so a handler claimed after startUp has
 * run is never started. ExitSystem saves view and window settings and shuts the cameras down at
 * most once.
 */
#include "app/station.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLocale>
#include <QMetaMethod>
#include <QScreen>
#include <QStorageInfo>
#include <cstdio>

#include "alarm/arming_control.h"
#include "alarm/motion_alarm.h"
#include "alarm/voice_alert.h"
#include "camera/camera_slots.h"
#include "notify/sms/gsm_modem.h"
#include "platform/volumes.h"
#include "recording/storage_manager.h"
#include "platform/clock.h"
#include "recording/recording_control.h"

// The shipped floor plan is compiled into the static core, which registers it by hand.
static void initMapResource() { Q_INIT_RESOURCE(map); }

namespace vc {
namespace {

// A timer's object name, by which timer() and handleTimer() find it, and its interval in
// milliseconds.
struct TimerSpec {
    const char *name;
    int intervalMs;
};

// The timers that run from the start; the per-camera poll and motion-recording timers
// belong to the camera slots.
constexpr TimerSpec kTimers[] = {{"T_Sys", 30000},   {"T_Sensor", 500}, {"T_ftp", 500},
                                 {"T_mail", 5000},   {"T_sch", 1000},   {"T_mirror", 30000}};

// A neutral floor plan of our own stands in until the operator chooses a picture.
void seedFloorMap(const QString &profileFolder) {
    // The name is appended directly, so profileFolder must end with a separator; an existing
    // FloorMap.jpg, seeded or chosen by the operator, is left untouched.
    const QString target = profileFolder + QStringLiteral("FloorMap.jpg");
    if (QFile::exists(target)) return;
    // The resource has to be registered before the ":/map/" path can be opened.
    initMapResource();
    // A failed copy is silently ignored; after a successful one the owner gets write access, so
    // the file can later be replaced.
    if (QFile::copy(QStringLiteral(":/map/FloorMap.jpg"), target))
        QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                          QFileDevice::ReadOther);
}

}  // namespace

Station::Station(const ProgramFolders &folders, QObject *parent) : QObject(parent) {
    ctx_.folders = folders;
    // The timers come first so that they already exist as children when storage_->attachTo
    // receives this station.
    createTimers();
    cameras_ = std::make_unique<CameraSlots>(ctx_);
    recording_ = std::make_unique<RecordingControl>(ctx_, *cameras_);
    volumes_ = makeSystemVolumes();
    storage_ = std::make_unique<StorageManager>(ctx_, *volumes_, recording_.get());
    storage_->attachTo(*this);
    voice_ = std::make_unique<VoiceAlert>(ctx_.folders.profile());
    modem_ = std::make_unique<GsmModem>(ctx_);
    arming_ = std::make_unique<ArmingControl>(ctx_, *cameras_);
    alarms_ = std::make_unique<MotionAlarmActions>(ctx_, *cameras_, *recording_, *voice_, *modem_);
    // The lambda reads alarms_ only when motion is reported, by which time the alarm actions
    // exist.
    arming_->MotionAlarm = [this](int n) { alarms_->MotionAlarm(n); };
    // An alert that started but could not be played says so like one that could not start.
    connect(voice_.get(), &VoiceAlert::playFailed, this, [this](int index, AlertKind kind) {
        // Any kind other than CAMERA takes the sensor message pair; the line is logged at grade 3.
        const bool camera = kind == AlertKind::CAMERA;
        ctx_.Log(ctx_.msg(camera ? QStringLiteral("msg_snd_err1") : QStringLiteral("msg_sensor_snd_err1")) +
                     QString::number(index) +
                     ctx_.msg(camera ? QStringLiteral("msg_snd_err2") : QStringLiteral("msg_sensor_snd_err2")),
                 3);
    });
}

Station::~Station() = default;

// Each timer is created stopped and parented to the station, so Qt deletes it with the station;
// none runs until startUp starts the claimed ones.
void Station::createTimers() {
    for (const TimerSpec &entry : kTimers) {
        auto *t = new QTimer(this);
        t->setObjectName(QLatin1String(entry.name));
        t->setInterval(entry.intervalMs);
    }
}

// name must be one of kTimers' names. Calling this twice for a name connects both handlers, and
// both run on every timeout; the vcHandled mark is what startUp looks for.
void Station::handleTimer(const QString &name, std::function<void()> handler) {
    QTimer *t = timer(name);
    Q_ASSERT(t);
    connect(t, &QTimer::timeout, this, std::move(handler));
    t->setProperty("vcHandled", true);
}

QTimer *Station::timer(const QString &name) const {
    // Direct children only: timers owned by other objects, such as a camera slot's T_arm<n> and
    // T_R<n>, are not found here.
    return findChild<QTimer *>(name, Qt::FindDirectChildrenOnly);
}

// Zero yields an empty string, so the log line carries no number; other values get US grouping,
// e.g. 12345 -> "12,345".
QString Station::freeSpaceText(qint64 freeMb) {
    if (freeMb == 0) return QString();
    QLocale english(QLocale::English, QLocale::UnitedStates);
    return english.toString(freeMb);
}

// Width and height are read without a check; an empty or unreadable value becomes 0.
QRect Station::initialGeometry() const {
    const auto &s = ctx_.settings;
    if (view_.geometryStored) {
        return QRect(s.value(QStringLiteral("WINDOW_Left")).toInt(),
                     s.value(QStringLiteral("WINDOW_Top")).toInt(),
                     s.value(QStringLiteral("WINDOW_Width")).toInt(),
                     s.value(QStringLiteral("WINDOW_Height")).toInt());
    }
    // No stored place: the whole first monitor.
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        if (!app->screens().isEmpty()) return app->screens().first()->geometry();
    // The size used when there is no GUI application or it reports no screen.
    return QRect(0, 0, 1378, 887);
}

void Station::startUp() {
    ctx_.dayMark = Clock::now().toString(QStringLiteral("yyMMdd"));
    const ProgramFolders &f = ctx_.folders;
    // mkpath creates missing parents and succeeds when the folder already exists; the profile
    // folder must exist before the seeds are copied into it.
    QDir().mkpath(f.emailCache());
    QDir().mkpath(f.ftpCache());
    QDir().mkpath(f.profile());
    seedFloorMap(f.profile());
    VoiceAlert::seedDefaultAlerts(f.profile());

    ctx_.log.open(f.database());

    InterfaceTexts::seedLanguageFolder(f.lang());
    // Texts are loaded before the settings, so the settings failure below can already be logged in
    // the operator's language.
    ctx_.texts.load(f.lang() + QStringLiteral("default.lan"));

    QString loadError;
    // On failure start-up goes on with whatever the settings hold; the problem goes both to stderr
    // and to the log at grade 5.
    if (!ctx_.settings.LoadSystemFile(f.systemFile(), &loadError)) {
        std::fprintf(stderr, "vigilcore: settings not loaded: %s\n", loadError.toLocal8Bit().constData());
        ctx_.Log(ctx_.msg(QStringLiteral("msg_sys_prof_err")), 5);
    }

    // Only Left and Top are checked; a stored geometry with empty Width or Height still counts as
    // stored.
    view_.geometryStored = !ctx_.setting(QStringLiteral("WINDOW_Left")).isEmpty() &&
                           !ctx_.setting(QStringLiteral("WINDOW_Top")).isEmpty();
    view_.geometry = initialGeometry();

    modem_->openAtStartUp();

    // Bytes are truncated to whole MiB on the current directory's volume, e.g. 1,572,864 bytes ->
    // 1.
    const qint64 freeMb = QStorageInfo(QDir::currentPath()).bytesAvailable() / 1024 / 1024;
    ctx_.Log(ctx_.msg(QStringLiteral("log_sys_up")) + freeSpaceText(freeMb) +
                 ctx_.msg(QStringLiteral("log_free_space")),
             grade::Plain);

    ctx_.logFolder = storage_->ChooseLogFolder();

    const QString lastView = normalisedLastView(ctx_.settings.value(QStringLiteral("SYS_last_view")));
    // The normalised value is written back, so a bad stored view is replaced in the settings as
    // well.
    ctx_.settings.setValue(QStringLiteral("SYS_last_view"), lastView);
    view_.layout = ViewLayout(lastView.toInt());

    // This only starts the catalogue refresh; TimerTimer waits until the catalogue reports it is
    // loaded.
    cameras_->fillDeviceLists();

    // Only timers a subsystem claimed are started; unclaimed kTimers entries stay stopped.
    for (QTimer *t : findChildren<QTimer *>(QString(), Qt::FindDirectChildrenOnly))
        if (t->property("vcHandled").toBool()) t->start();

    // Held by unique_ptr and not parented to the station, so the timer loop above and timer()
    // never see it.
    startTimer_ = std::make_unique<QTimer>();
    startTimer_->setObjectName(QStringLiteral("Timer"));
    startTimer_->setSingleShot(true);
    startTimer_->setInterval(2000);
    connect(startTimer_.get(), &QTimer::timeout, this, &Station::TimerTimer);
    startTimer_->start();
}

void Station::startCamerasNow() {
    // Does nothing once the camera pass has begun or was never scheduled; stopping first keeps the
    // timer from firing the pass a second time.
    if (!startTimer_ || !startTimer_->isActive()) return;
    startTimer_->stop();
    TimerTimer();
}

void Station::TimerTimer() {
    // The camera pass needs the device list: a start-up scan still under way defers it.
    if (!cameras_->devices().isLoaded()) {
        // The single-shot connection drops after the first change, so TimerTimer runs once more
        // and, if the list is still not loaded, connects again.
        connect(&cameras_->devices(), &DeviceCatalogue::changed, this, &Station::TimerTimer, Qt::SingleShotConnection);
        return;
    }
    emit cameraStartBegins();
    cameras_->TimerTimer();
    ctx_.Log(ctx_.msg(QStringLiteral("log_sys_ready")), grade::Plain);
    // Releasing and then calling deleteLater keeps the timer alive until its own timeout handling
    // has returned; startTimer_ becomes null, so startCamerasNow returns early from here on.
    startTimer_.release()->deleteLater();
}

bool Station::ExitSystem(ExitMode mode) {
    // A repeat call returns true without saving or stopping anything again.
    if (exited_) return true;
    // Without a confirmExit callback, even an Ask exit goes ahead without asking.
    if (mode == ExitMode::Ask && confirmExit &&
        !confirmExit(ctx_.msg(QStringLiteral("log_exit_confirm"))))
        return false;

    ctx_.Log(ctx_.msg(QStringLiteral("log_sys_down")), grade::Plain);
    auto &s = ctx_.settings;
    // The Map layout is never stored, so the last non-map view stays saved.
    if (view_.layout != ViewLayout::Map)
        s.setValue(QStringLiteral("SYS_last_view"), QString::number(int(view_.layout)));
    s.setValue(QStringLiteral("WINDOW_Left"), QString::number(view_.geometry.left()));
    s.setValue(QStringLiteral("WINDOW_Top"), QString::number(view_.geometry.top()));
    s.setValue(QStringLiteral("WINDOW_Width"), QString::number(view_.geometry.width()));
    s.setValue(QStringLiteral("WINDOW_Height"), QString::number(view_.geometry.height()));
    s.setValue(QStringLiteral("SYS_last_log"), ctx_.logFolder);

    QString saveError;
    if (!s.SaveSystemFile(ctx_.folders.systemFile(), &saveError)) {
        std::fprintf(stderr, "vigilcore: %s\n", saveError.toLocal8Bit().constData());
        ctx_.Log(saveError, 5);
        // Asked by the operator: stay up so the cause can be mended. Told by the system: go.
        if (mode == ExitMode::Ask) return false;
    }

    // Set only after the save has succeeded or a system-requested exit has chosen to go anyway.
    exited_ = true;
    // Listeners hear stopAllCameras before the captures stop, and exiting after; quit only asks
    // the event loop to end, so the call still returns true.
    emit stopAllCameras();
    cameras_->stopAll();
    emit exiting();
    QCoreApplication::quit();
    return true;
}

}  // namespace vc
