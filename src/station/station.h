#pragma once
// The station core: the start-up sequence, the timers of the main loop and the one exit
// routine. The window and the headless mode are two clients of it; both run it on the Qt
// main thread.
#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>

#include "station/view_state.h"
#include "core/log_folder.h"
#include "core/program_folders.h"
#include "eventlog/event_log.h"
#include "settings/interface_texts.h"
#include "settings/system_settings.h"

namespace vc {

class AlarmActions;
class ArmingControl;
class CameraSlots;
class DailyReport;
class FtpUploader;
class GsmModem;
class Integration;
class MailSender;
class MainThreadWatchdog;
class MotionAlarmActions;
class RecordingControl;
class Scheduler;
class SensorInputs;
class RemoteControl;
class SettingsSaver;
class SplitMirror;
class StationEvents;
class StorageManager;
class VoiceAlert;
class VolumeLayer;
class WebConsole;

class Station : public QObject {
    Q_OBJECT
public:
    explicit Station(const ProgramFolders &folders, QObject *parent = nullptr);
    ~Station() override;

    // The start-up sequence, in its fixed order. Ends with the one-shot camera-start timer on.
    void startUp();
    // Runs the camera start at once instead of two seconds after start-up (tests, tools).
    void startCamerasNow();

    enum class ExitMode { Ask, NoQuestion };
    // The exit routine: asks (unless told not to), saves the view, window and log-folder
    // keys and system.dat, stops the cameras and ends the event loop. False when declined.
    bool exitStation(ExitMode mode = ExitMode::Ask);

    const ProgramFolders &folders() const { return folders_; }
    SystemSettings &settings() { return settings_; }
    InterfaceTexts &texts() { return texts_; }
    EventLog &log() { return log_; }
    // Whether a log line belongs on the operator's screen: a server's protocol line only
    // when `CB_show_protocol` is ticked (the event database keeps it either way).
    bool showsOnScreen(const LogLine &line) const;
    LogFolder &logFolder() { return logFolder_; }
    CameraSlots &cameras() { return *cameras_; }
    RecordingControl &recording() { return *recording_; }
    StorageManager &storage() { return *storage_; }
    ArmingControl &arming() { return *arming_; }
    MotionAlarmActions &alarms() { return *alarms_; }
    AlarmActions &alarmActions() { return *alarmActions_; }
    Scheduler &scheduler() { return *scheduler_; }
    GsmModem &modem() { return *modem_; }
    VoiceAlert &voice() { return *voice_; }
    SensorInputs &sensors() { return *sensors_; }
    DailyReport &dailyReport() { return *report_; }
    // Remote control by TCP and mail, and the live streams' ports.
    RemoteControl &remote() { return *remote_; }
    MailSender &mail() { return *mail_; }
    FtpUploader &ftp() { return *ftp_; }
    SplitMirror &mirror() { return *mirror_; }
    // MQTT (and webhooks): events out, commands in.
    Integration &integration() { return *integration_; }
    // The web console while `CB_web_on` is set, else null.
    WebConsole *webConsole() { return web_.get(); }
    // Starts, restarts or stops the web console as the settings now say (start-up, and the
    // Remote page saved).
    void applyWebConsole();
    // The settings changed through the web console: saved and put into effect as the
    // window's Remote page does.
    void saveSettingsFromConsole();
    ViewState &view() { return view_; }
    // Saves system.dat on a worker (the floor map's marker drops); a failure is logged.
    SettingsSaver &settingsSaver() { return *saver_; }
    // The main-thread watchdog when VIGILCORE_WATCHDOG_MS (or a debug build) switches it on,
    // else null. Its stalls go to the log and to stderr.
    MainThreadWatchdog *watchdog() { return watchdog_.get(); }

    // Asked before an exit; the window sets a question box, headless runs have none.
    std::function<bool(const QString &question)> confirmExit;

    // Free megabytes of a folder's disk with thousands separators; zero (an unreadable
    // disk) gives an empty figure.
    static QString freeSpaceText(qint64 freeMb);

signals:
    // The camera start, two seconds after the event loop begins; the splash goes with it
    // and the camera slots start right after.
    void cameraStartBegins();
    // Every camera must stop now (exit routine).
    void stopAllCameras();
    // The exit routine finished its saves; the event loop is about to end.
    void exiting();

private:
    void loadCameras();
    void loadSystemSettings();
    QRect initialGeometry() const;

    const ProgramFolders folders_;
    SystemSettings settings_;
    InterfaceTexts texts_;
    EventLog log_;
    LogFolder logFolder_;
    ViewState view_;
    std::unique_ptr<CameraSlots> cameras_;
    std::unique_ptr<RecordingControl> recording_;
    std::unique_ptr<VolumeLayer> volumes_;
    std::unique_ptr<StorageManager> storage_;
    std::unique_ptr<VoiceAlert> voice_;
    std::unique_ptr<GsmModem> modem_;
    std::unique_ptr<ArmingControl> arming_;
    std::unique_ptr<AlarmActions> alarmActions_;
    std::unique_ptr<MotionAlarmActions> alarms_;
    std::unique_ptr<Scheduler> scheduler_;
    std::unique_ptr<SensorInputs> sensors_;
    std::unique_ptr<DailyReport> report_;  // after the counters it reads
    std::unique_ptr<SettingsSaver> saver_;
    std::unique_ptr<RemoteControl> remote_;
    std::unique_ptr<MailSender> mail_;
    std::unique_ptr<FtpUploader> ftp_;
    std::unique_ptr<SplitMirror> mirror_;
    std::unique_ptr<Integration> integration_;
    std::unique_ptr<StationEvents> stationEvents_;  // after the integration it feeds
    std::unique_ptr<WebConsole> web_;
    QString webSettingsApplied_;  // the console's settings it was started with
    std::unique_ptr<QTimer> startTimer_;
    bool exited_ = false;
    std::unique_ptr<MainThreadWatchdog> watchdog_;  // last: it reports into the log
};

}  // namespace vc
