#pragma once
// The settings pages' own controls beside the keyed fields, each a thin view over a core
// handler: the language chooser, map picture and dual-monitor box (General); the drive list,
// folder picker and Assign button (Storage); the action-box rules, camera groups, voice
// tests, modem port and test SMS (Alarm); the sensor level pairs, voice tests and the boxes
// that enable their fields (Sensor); the daily report's box and its "Send Now" button; the
// mail, proxy and FTP mirror boxes (Remote, Recording).
// None of them is a key: the port selector and the lists are of classes the walk skips.
#include <QObject>
#include <functional>

#include "settings/settings_keys.h"
#include "ui/settings_pages.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QTreeView;
class QToolButton;
class QFileSystemModel;

namespace vc {

// Enables or disables a field its box rules, coloured white or silver to match.
void enableField(QWidget *field, bool on);

class MapController;
class Station;

class SettingsPageControls : public QObject {
    Q_OBJECT
public:
    SettingsPageControls(Station &station, MapController &map, const SystemPages &pages, QObject *parent = nullptr);

    // Before the pages are filled: the language list, so the stored index finds its entry.
    void beforeFill();
    // After the fill: the port selector follows `E_motion_comport`, the drive list and the
    // folder picker are shown, the dependent boxes' enabled states follow their boxes.
    void afterFill();

    // Handlers of the pages' controls.
    void listLanguages();
    void languageChosen();
    void chooseFloorPicture();
    void dualMonitorToggled(bool checked);
    void assignLogFolder();
    void fillDriveList();
    void launchProgramToggled();
    void motionBoxClicked(QCheckBox *clicked);
    void voiceTest(int n);
    void sensorVoiceTest(int s);
    void sensorLevelClicked(QCheckBox *clicked);
    // `CB_SenCam0Click` .. `CB_SenProg7Click`: the box's fields follow it.
    void sensorBoxClicked(QCheckBox *box);
    void dailyReportToggled();
    void sendReportNow();
    void portChosen(const QString &port);
    void smsAlarmToggled();
    // Remote page: the port field follows `CB_remote_tcp`, the sender filter `CB_proc_from`.
    void remoteTcpToggled();
    void senderFilterToggled();
    // The web console's certificate fingerprint, as the running console has it.
    void showWebFingerprint();
    void smtpAuthToggled();
    void popBeforeSmtpToggled();
    void proxyToggled();
    void recordingUploadToggled();

    std::function<void(const QString &text)> errorBox;
    std::function<void(const QString &text)> infoBox;
    // A question with Yes and No; true for Yes.
    std::function<bool(const QString &question)> askYesNo;

private:
    void buildGeneral();
    void buildStorage();
    void buildAlarm();
    void buildSensor();
    void buildRemoteControl();
    void buildTransfers();
    void showPortChoices();
    void showSensorPort();
    template <class T>
    T *find(const QString &name) const {
        return root()->findChild<T *>(name);
    }
    // A page's control is named after the setting it edits.
    template <class T, SettingKind Kind>
    T *find(SettingKey<Kind> key) const {
        return find<T>(key.name());
    }
    QWidget *root() const;

    Station &station_;
    MapController &map_;
    SystemPages pages_;
    QLabel *monitorsLabel = nullptr;
    QListWidget *driveListBox = nullptr;
    QTreeView *folderTree = nullptr;
    QFileSystemModel *folders_ = nullptr;
    QComboBox *portCombo = nullptr;
    QLabel *modemStatusLabel = nullptr;
    QToolButton *sendReportButton = nullptr;
    QLabel *webFingerprintLabel = nullptr;
};

}  // namespace vc
