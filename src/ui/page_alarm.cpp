// The Alarm and Sensor pages' own controls.
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QToolButton>

#include "alarm/alarm_page_rules.h"
#include "alarm/motion_alarm.h"
#include "alarm/voice_alert.h"
#include "notify/sms/gsm_modem.h"
#include "sensors/sensor_inputs.h"
#include "sensors/sensor_page_rules.h"
#include "settings/settings_keys.h"
#include "station/station.h"
#include "ui/panel.h"
#include "ui/settings_page_controls.h"

namespace vc {
namespace {

// The serial port selector: a choice box of its own class, so the settings walk skips it.
class PortChoiceBox : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;
};

// `CB_Gcam0DrawItem`: each group has its colour; "x" (no group) is grey.
QIcon groupIcon(int item) {
    // Items 0 to 7 take these colours in order; item 8 and above fall through to the grey brush
    // below.
    static const QColor colours[8] = {QColor(0xe0, 0x40, 0x40), QColor(0x40, 0x90, 0xe0), QColor(0x40, 0xb0, 0x50),
                                      QColor(0xe0, 0xa0, 0x20), QColor(0xa0, 0x50, 0xd0), QColor(0x20, 0xb0, 0xb0),
                                      QColor(0xd0, 0x60, 0xa0), QColor(0x80, 0x80, 0x30)};
    // A transparent 14 x 14 pixmap holding a 12-pixel circle inset by one pixel, so the
    // antialiased edge is not clipped.
    QPixmap pm(14, 14);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(item < 8 ? colours[item] : QColor(0x90, 0x90, 0x90));
    p.drawEllipse(QRectF(1, 1, 12, 12));
    return QIcon(pm);
}

// A text-only button with an object name, so it can be found by name, and its camera or sensor
// index in the "tag" property. The caller places and connects it.
QToolButton *testButton(const QString &name, int tag, QWidget *page) {
    auto *b = new QToolButton(page);
    b->setObjectName(name);
    b->setProperty("tag", tag);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return b;
}

// The modem reads the SMS box from the settings; the page's box is the one clicked, and
// it is stored only by a save.
class BorrowedFlag {
public:
    // Keeps the key's current text, then sets the flag for the object's lifetime. The destructor
    // writes the kept text back, so the settings return to their stored value once the caller's
    // scope ends.
    BorrowedFlag(SystemSettings &s, FlagKey key, bool value) : s_(s), key_(key), old_(s.text(key)) { s_.set(key_, value); }
    ~BorrowedFlag() { s_.setText(key_, old_); }

private:
    SystemSettings &s_;
    FlagKey key_;
    QString old_;
};

}  // namespace

// Builds Tab3_0. Each of the 16 cameras gets icons on its group list and a test button next to it.
// Below come a row with the port caption, the port choice box, the SMS test button and the modem
// status, then the sound files caption.
void SettingsPageControls::buildAlarm() {
    QWidget *page = pages_.innerPage(QStringLiteral("Tab3_0"));
    QGridLayout *grid = pageGrid(page);
    for (int n = 0; n < 16; ++n) {
        auto *group = page->findChild<QComboBox *>(keys::CameraGroup[n].name());
        // Icons go by item index, so a group's colour follows its position in the list.
        for (int i = 0; i < group->count(); ++i) group->setItemIcon(i, groupIcon(i));
        QToolButton *b = testButton(QStringLiteral("B%1").arg(n), n, page);
        int row = 0, column = 0;
        // A camera whose group box has no spare cell still gets a connected button, but it is not
        // placed in the grid.
        if (spareCellOf(group, &row, &column)) grid->addWidget(b, row, column);
        connect(b, &QToolButton::clicked, this, [this, n] { voiceTest(n); });
    }
    // The modem row goes below every row already in the grid. The sounds caption takes the next
    // row, spanning six columns.
    const int row = grid->rowCount();
    auto *portCaption = new QLabel(page);
    portCaption->setObjectName(QStringLiteral("L_comport"));
    grid->addWidget(portCaption, row, 0);
    portCombo = new PortChoiceBox(page);
    portCombo->setObjectName(QStringLiteral("CBox_comport"));
    grid->addWidget(portCombo, row, 1);
    auto *sms = testButton(QStringLiteral("SB_sms"), 0, page);
    grid->addWidget(sms, row, 2);
    modemStatusLabel = new QLabel(page);
    modemStatusLabel->setObjectName(QStringLiteral("L_mobile"));
    grid->addWidget(modemStatusLabel, row, 3, 1, 3);
    auto *sounds = new QLabel(page);
    sounds->setObjectName(QStringLiteral("L_motion_snd_files"));
    grid->addWidget(sounds, row + 1, 0, 1, 6);
    // The stretch on the first empty row keeps the controls packed at the top of the page.
    grid->setRowStretch(grid->rowCount(), 1);

    GsmModem &modem = station_.modem();
    // activated fires only on the operator's choice. The setCurrentIndex in showPortChoices
    // therefore does not call portChosen back.
    connect(portCombo, &QComboBox::activated, this, [this](int i) { portChosen(portCombo->itemText(i)); });
    connect(sms, &QToolButton::clicked, &modem, &GsmModem::sendTestSms);
    connect(&modem, &GsmModem::portChoicesChanged, this, &SettingsPageControls::showPortChoices);
    connect(&modem, &GsmModem::statusTextChanged, modemStatusLabel, &QLabel::setText);
    connect(&modem, &GsmModem::portError, this,
            [this](const QString &port, const QString &reason) { errorBox(port + QStringLiteral(": ") + reason); });

    // The four motion action boxes and the program file box all go through motionBoxClicked, which
    // settles how they depend on each other.
    for (FlagKey key : {keys::MotionStill, keys::MotionRecord, keys::MotionMail, keys::MotionFtp}) {
        auto *box = find<QCheckBox>(key);
        connect(box, &QCheckBox::clicked, this, [this, box] { motionBoxClicked(box); });
    }
    auto *launchFile = find<QCheckBox>(keys::MotionProgramFileName);
    connect(launchFile, &QCheckBox::clicked, this, [this, launchFile] { motionBoxClicked(launchFile); });
    connect(find<QCheckBox>(keys::MotionProgram), &QCheckBox::clicked, this, &SettingsPageControls::launchProgramToggled);
    // All three boxes call smsAlarmToggled, which lends the modem only the motion SMS box's state,
    // whichever box was clicked.
    for (FlagKey key : {keys::MotionSms, keys::SensorSms, keys::SensorMail})
        connect(find<QCheckBox>(key), &QCheckBox::clicked, this, &SettingsPageControls::smsAlarmToggled);
}

void SettingsPageControls::buildSensor() {
    QWidget *page = pages_.innerPage(QStringLiteral("Tab4_0"));
    QGridLayout *grid = pageGrid(page);
    // Eight sensors. Each gets a test button beside its enable box, and its high and low level
    // boxes are tied together through sensorLevelClicked.
    for (int s = 0; s < 8; ++s) {
        QToolButton *b = testButton(QStringLiteral("S%1").arg(s), s, page);
        int row = 0, column = 0;
        if (spareCellOf(find<QCheckBox>(keys::SensorEnabled[s]), &row, &column))
            grid->addWidget(b, row, column);
        connect(b, &QToolButton::clicked, this, [this, s] { sensorVoiceTest(s); });
        for (FlagKey level : {keys::SensorAlarmsOnHigh[s], keys::SensorAlarmsOnLow[s]}) {
            auto *box = find<QCheckBox>(level);
            connect(box, &QCheckBox::clicked, this, [this, box] { sensorLevelClicked(box); });
        }
    }
    auto *sounds = new QLabel(page);
    sounds->setObjectName(QStringLiteral("L_sensor_snd_files"));
    grid->addWidget(sounds, grid->rowCount(), 0, 1, 6);
    grid->setRowStretch(grid->rowCount(), 1);
    // Each enabling box switches the controls that controlsEnabledBy names for it.
    for (const QString &name : sensorEnablingBoxes()) {
        auto *box = find<QCheckBox>(name);
        connect(box, &QCheckBox::clicked, this, [this, box] { sensorBoxClicked(box); });
    }
}

void SettingsPageControls::sensorBoxClicked(QCheckBox *box) {
    // Names with no control on the pages are skipped. The others follow the box's checked state.
    for (const QString &name : controlsEnabledBy(box->objectName()))
        if (auto *control = find<QWidget>(name)) control->setEnabled(box->isChecked());
}

void SettingsPageControls::showSensorPort() {
    // Without a port the sensor input cannot be switched on until the station starts again.
    auto *input = find<QCheckBox>(keys::ParallelPortInputs);
    SensorInputs &inputs = station_.sensors();
    // An empty caption leaves the box's text as it is. Otherwise a found port's name is appended
    // in parentheses, for example "caption (name)".
    const QString caption = station_.texts().values.value(keys::ParallelPortInputs.name());
    if (!caption.isEmpty())
        input->setText(inputs.portFound() ? caption + QStringLiteral(" (") + inputs.portName() + u')' : caption);
    input->setEnabled(inputs.portFound());
    // Re-applies each enabling box, so the controls that depend on it match the box's state again.
    for (const QString &name : sensorEnablingBoxes()) sensorBoxClicked(find<QCheckBox>(name));
}

void SettingsPageControls::showPortChoices() {
    GsmModem &modem = station_.modem();
    // The list is rebuilt from the modem, and the port in the ModemPort field is selected. A port
    // missing from the list gives findText -1, so nothing is selected.
    portCombo->clear();
    portCombo->addItems(modem.portChoices());
    portCombo->setCurrentIndex(portCombo->findText(find<QLineEdit>(keys::ModemPort)->text()));
    // An empty modem status keeps the label's current text.
    modemStatusLabel->setText(modem.statusText().isEmpty() ? modemStatusLabel->text() : modem.statusText());
}

void SettingsPageControls::portChosen(const QString &port) {
    // The choice goes into the ModemPort field, which showPortChoices matches against later, and
    // to the modem at once.
    find<QLineEdit>(keys::ModemPort)->setText(port);
    station_.modem().portChosen(port);
}

void SettingsPageControls::smsAlarmToggled() {
    // The box's current state counts only during the modem's call. When this function returns, the
    // settings text goes back to what it was.
    BorrowedFlag sms(station_.settings(), keys::MotionSms, find<QCheckBox>(keys::MotionSms)->isChecked());
    station_.modem().smsAlarmToggled();
}

void SettingsPageControls::launchProgramToggled() {
    const bool on = find<QCheckBox>(keys::MotionProgram)->isChecked();
    // All four controls are found by name and follow the program box.
    for (QWidget *w : {find<QWidget>(keys::MotionProgramCommand), find<QWidget>(QStringLiteral("L_motion_launch")),
                       find<QWidget>(keys::MotionProgramCameraNumber), find<QWidget>(keys::MotionProgramFileName)})
        w->setEnabled(on);
}

void SettingsPageControls::motionBoxClicked(QCheckBox *clicked) {
    auto *capture = find<QCheckBox>(keys::MotionStill);
    auto *record = find<QCheckBox>(keys::MotionRecord);
    auto *mail = find<QCheckBox>(keys::MotionMail);
    auto *ftp = find<QCheckBox>(keys::MotionFtp);
    auto *launchFile = find<QCheckBox>(keys::MotionProgramFileName);
    // The boxes' states, with the mail box's enabled state as mailFtpEnabled. The rule functions
    // change this snapshot in place, and it is written back to every box below.
    MotionActionBoxes boxes{capture->isChecked(), record->isChecked(), mail->isChecked(), ftp->isChecked(),
                            launchFile->isChecked(), mail->isEnabled()};
    ServerQuestion question = ServerQuestion::None;
    if (clicked == launchFile) {
        launchFileToggled(boxes);
    } else {
        // Any box other than capture, record or mail counts as FTP.
        const MotionBox which = clicked == capture ? MotionBox::Capture
                                : clicked == record ? MotionBox::Record
                                : clicked == mail   ? MotionBox::Mail
                                                    : MotionBox::Ftp;
        question = vc::mailActionClicked(boxes, which, find<QLineEdit>(keys::FtpServer)->text(),
                                           find<QLineEdit>(keys::SmtpServer)->text());
    }
    capture->setChecked(boxes.capture);
    record->setChecked(boxes.record);
    mail->setChecked(boxes.mail);
    ftp->setChecked(boxes.ftp);
    launchFile->setChecked(boxes.launchFile);
    mail->setEnabled(boxes.mailFtpEnabled);
    ftp->setEnabled(boxes.mailFtpEnabled);
    if (question == ServerQuestion::None) return;
    // The rule asked for a server. The FTP or mail question is shown, and a yes switches the
    // settings to the tab at index 2 and checks its page button.
    const QString key = question == ServerQuestion::FtpServer ? QStringLiteral("msg_ftp_config") : QStringLiteral("msg_mail_config");
    if (askYesNo(station_.texts().msg(key))) {
        pages_.settingsTabs->setCurrentIndex(2);
        pages_.pageButtons[2]->setChecked(true);
    }
}

void SettingsPageControls::voiceTest(int n) {
    // An empty error text means the test played. Anything else is shown as an error.
    const QString error = station_.alarms().voiceTest(n);
    if (!error.isEmpty()) errorBox(error);
}

void SettingsPageControls::sensorVoiceTest(int s) {
    // play returns -1 on failure. The message puts "<s>.wav" between two texts, for example
    // "…3.wav…" for sensor 3.
    if (station_.voice().play(s, AlertKind::SENSOR) != -1) return;
    errorBox(station_.texts().msg(QStringLiteral("msg_sensor_snd_err1")) + QString::number(s) + QStringLiteral(".wav") +
             station_.texts().msg(QStringLiteral("msg_sensor_snd_err2")));
}

void SettingsPageControls::sensorLevelClicked(QCheckBox *clicked) {
    // The paired box takes the opposite state, so one of the two is checked after each click.
    // setChecked does not emit clicked, so the pair does not call back into this.
    if (auto *box = find<QCheckBox>(pairedLevelBox(clicked->objectName()))) box->setChecked(!clicked->isChecked());
}

}  // namespace vc

#include "page_alarm.moc"
