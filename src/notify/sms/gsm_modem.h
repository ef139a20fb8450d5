#pragma once
// The GSM modem on a serial port: finding it, opening it at start-up, the alarm and test
// messages, and the log of everything it sends back. The dialogue is written blind: the
// commands go out with fixed pauses between them and the answers only reach the log.
//
// Every conversation with the modem (scan, single-port probe, alarm SMS, test SMS) is queued
// and runs to its end before the next one starts, so two alarms never mix their bytes. The
// pauses are timers on the main thread; nothing here blocks.
//
// The settings page's controls are thin: the port selector shows portChoices() and
// selectedPortText(), the status label shows statusText(); both change by signal.
#include <QObject>
#include <QSerialPort>
#include <QStringList>
#include <optional>

#include "notify/sms/timed_dialogue.h"

namespace vc {

class EventSink;
class InterfaceTexts;
class SystemSettings;

class GsmModem : public QObject {
    Q_OBJECT
public:
    // Writes the chosen port into `E_motion_comport` of the settings.
    GsmModem(SystemSettings &settings, const InterfaceTexts &texts, EventSink &events, QObject *parent = nullptr);
    ~GsmModem() override;

    // Start-up: when `CB_motion_sms` is "True" and `E_motion_comport` names a listed port,
    // opens that port without probing; a failure logs "log_port_fail" + port at grade 4.
    void openAtStartUp();

    // `detectModem`: lists the ports again and probes them from the last to the first;
    // the first that answers stays open and selected, and the status is logged.
    void detectModem();
    // `portChosen`: the operator picked `portText`; stores it in `E_motion_comport`
    // and probes that port alone.
    void portChosen(const QString &portText);
    // `smsAlarmToggled` (also the handler of `CB_sensor_sms` and `CB_sensor_email`):
    // with `CB_motion_sms` ticked, scans when the stored port differs from the selector, or
    // probes the selector's port when the open port is another one.
    void smsAlarmToggled();
    // `sendSms`: one alarm message to `E_mobile_no`; failures are logged.
    void sendSms(const QString &message);
    // `sendTestSms`: the test message ("msg_sms_test"), opening the port when needed.
    void sendTestSms();
    // `readModemText`: reads `count` bytes the modem sent and logs them as a
    // "MOBILEPHONE :" line at grade 0. Called on every arrival outside the probes.
    void readModemText(qint64 count);

    // The selector `portCombo`.
    // The ports are listed when first asked for (a walk of every terminal device the system
    // knows, 15 ms and more on the main thread), not while the station starts, unless SMS
    // alarms need the port open.
    QStringList portChoices() const { return ports(); }
    int selectedIndex() const {
        ports();
        return selected_;
    }
    QString selectedPortText() const { return ports().value(selected_); }
    void refreshPortChoices();
    // The status label `modemStatusLabel`.
    // Until a port answers: the language's "no modem" text (loaded after construction).
    QString statusText() const;

    bool isOpen() const { return serialPort_.isOpen(); }
    QString portName() const { return portName_; }
    // A conversation is running or waiting.
    bool busy() const { return dialogue_.busy(); }

signals:
    void portChoicesChanged();
    void statusTextChanged(const QString &text);
    // A port the operator asked for could not be opened, or the test message could not be
    // written: what the page shows in an error box.
    void portError(const QString &port, const QString &reason);
    // The scan ended: the port that answered, or empty.
    void scanFinished(const QString &port);
    // The single-port probe ended.
    void probeFinished(bool present);
    // An alarm or test message was written out completely (true) or not (false).
    void smsFinished(bool written);
    // No conversation is running or waiting.
    void idle();

private:
    bool openPort(const QString &name);
    bool writeBytes(const QByteArray &bytes);
    void setStatus(const QString &text);
    const QStringList &ports() const;
    void select(int index);
    int scanEntry(int index);
    int scanVerdict(int index);
    QByteArray probeReply();
    int alarmSmsFailed();

    SystemSettings &settings_;
    const InterfaceTexts &texts_;
    EventSink &events_;
    QSerialPort serialPort_;
    QString portName_;     // the port `serialPort_` is set to, as listed
    TimedDialogue dialogue_;
    // Listed on first use (ports()); selected_ is then the stored port's place.
    mutable std::optional<QStringList> ports_;
    mutable int selected_ = -1;
    QString status_;
    bool probing_ = false;  // a probe collects the reply itself; arrivals are not logged
};

}  // namespace vc
