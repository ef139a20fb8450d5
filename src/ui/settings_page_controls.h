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
    void CB_langDropDown();
    void CB_langChange();
    void SB_MapLocClick();
    void CB_general_dualClick(bool checked);
    void SB_AssignLogFolderClick();
    void fillDriveList();
    void CB_motion_launchClick();
    void motionBoxClicked(QCheckBox *clicked);
    void B0Click(int n);
    void S0Click(int s);
    void CB_sen0_1Click(QCheckBox *clicked);
    // `CB_SenCam0Click` .. `CB_SenProg7Click`: the box's fields follow it.
    void sensorBoxClicked(QCheckBox *box);
    void CB_daily_reportClick();
    void SB_SendReportClick();
    void CBox_comportChange(const QString &port);
    void CB_motion_smsClick();
    // Remote page: the port field follows `CB_remote_tcp`, the sender filter `CB_proc_from`.
    void CB_remote_tcpClick();
    void CB_proc_fromClick();
    void CB_smtp_authClick();
    void CB_pop4smtpClick();
    void CB_net_proxyClick();
    void CB_rec_ftpClick();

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
    QLabel *L_monitors_detected = nullptr;
    QListWidget *LB_drive = nullptr;
    QTreeView *DirectoryListBox1 = nullptr;
    QFileSystemModel *folders_ = nullptr;
    QComboBox *CBox_comport = nullptr;
    QLabel *L_mobile = nullptr;
    QToolButton *SB_SendReport = nullptr;
};

}  // namespace vc
