/*
 * Finds, opens and drives a GSM modem on a serial port at 9600 baud, 8N1, without flow control, to
 * send alarm and test text messages. Each exchange with the modem is queued as steps of a
 * TimedDialogue. A step returns the pause before the next step, or TimedDialogue::End after a
 * failure. The scan adds its further steps one at a time with then(). While probing_ is set,
 * incoming bytes stay in the port's buffer for the probe's verdict; otherwise each arrival is read
 * and logged as a trace line. The port list is read lazily and kept together with the selected
 * index, which portChoicesChanged announces.
 */
#include "notify/sms/gsm_modem.h"

#include "core/event_sink.h"
#include "core/log_grades.h"
#include "notify/sms/at_commands.h"
#include "notify/sms/serial_ports.h"
#include "settings/interface_texts.h"
#include "settings/system_settings.h"

namespace vc {

namespace {
// How long a modem gets to answer the probe, and the pauses of the message dialogues.
constexpr int kProbeReplyMs = 1000;
constexpr int kAfterTextModeMs = 200;
constexpr int kAfterTextModeTestMs = 100;
constexpr int kAfterSendCommandMs = 500;

QString key(const char *name) { return QString::fromLatin1(name); }
}  // namespace

GsmModem::GsmModem(SystemSettings &settings, const InterfaceTexts &texts, EventSink &events, QObject *parent)
    : QObject(parent), settings_(settings), texts_(texts), events_(events) {
    serialPort_.setObjectName(QStringLiteral("ComPort1"));
    connect(&serialPort_, &QSerialPort::readyRead, this, [this] {
        // During a probe the bytes are left in the buffer, so probeReply can read the whole answer
        // at once after the wait.
        if (!probing_) readModemText(serialPort_.bytesAvailable());
    });
    // A device that went away (unplugged, its other end closed) makes every further read
    // fail at once, for ever; closing the port stops that. Later messages then find the port
    // closed and say so in the log.
    connect(&serialPort_, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError e) {
        if ((e == QSerialPort::ReadError || e == QSerialPort::ResourceError) && serialPort_.isOpen())
            serialPort_.close();
    });
    connect(&dialogue_, &TimedDialogue::idle, this, &GsmModem::idle);
}

GsmModem::~GsmModem() = default;

const QStringList &GsmModem::ports() const {
    if (!ports_) {
        ports_ = listSerialPorts();
        // indexOf gives -1 when the saved port is not listed now, so nothing is selected.
        selected_ = int(ports_->indexOf(settings_.get(keys::ModemPort)));
    }
    return *ports_;
}

void GsmModem::refreshPortChoices() {
    // Keeps the current choice across the refresh: the selected entry once a list exists, else the
    // saved setting; a port that vanished leaves -1.
    const QString current = ports_ ? selectedPortText() : settings_.get(keys::ModemPort);
    ports_ = listSerialPorts();
    selected_ = int(ports_->indexOf(current));
    emit portChoicesChanged();
}

void GsmModem::select(int index) {
    // Selecting the same index again emits nothing.
    if (index == selected_) return;
    selected_ = index;
    emit portChoicesChanged();
}

QString GsmModem::statusText() const { return status_.isEmpty() ? texts_.msg(QStringLiteral("msg_no_modem")) : status_; }

void GsmModem::setStatus(const QString &text) {
    status_ = text;
    emit statusTextChanged(text);
}

bool GsmModem::openPort(const QString &name) {
    // Closing first lets the one port object move to another device; a failed open leaves it
    // closed with portName_ already naming the new port.
    serialPort_.close();
    portName_ = name;
    serialPort_.setPortName(name);
    serialPort_.setBaudRate(QSerialPort::Baud9600);
    serialPort_.setDataBits(QSerialPort::Data8);
    serialPort_.setParity(QSerialPort::NoParity);
    serialPort_.setStopBits(QSerialPort::OneStop);
    serialPort_.setFlowControl(QSerialPort::NoFlowControl);
    if (!serialPort_.open(QIODevice::ReadWrite)) return false;
    // DTR and RTS stay low. Pseudo-terminals have no modem lines; that is not an error.
    serialPort_.setDataTerminalReady(false);
    serialPort_.setRequestToSend(false);
    // Drops any error that setting the modem lines raised on a device without them.
    serialPort_.clearError();
    return true;
}

bool GsmModem::writeBytes(const QByteArray &bytes) {
    if (!serialPort_.isOpen()) return false;
    serialPort_.clearError();
    // A short write counts as a failure.
    if (serialPort_.write(bytes) != bytes.size()) return false;
    // Hand the bytes to the driver now, so the pause that follows is a pause on the line.
    serialPort_.flush();
    // flush can record an error; only a clean state counts as written.
    return serialPort_.error() == QSerialPort::NoError;
}

void GsmModem::readModemText(qint64 count) {
    const QByteArray bytes = serialPort_.read(count);
    if (bytes.isEmpty()) return;
    events_.logLine(QStringLiteral("MOBILEPHONE :") + QString::fromLatin1(bytes), grade::Trace);
}

void GsmModem::openAtStartUp() {
    const QString port = settings_.get(keys::ModemPort);
    // Opens only when SMS alarms are on, a port is saved and that port is in the current list; a
    // failed open is logged with the port's name.
    if (!settings_.get(keys::MotionSms) || port.isEmpty()) return;
    refreshPortChoices();
    if (!ports_->contains(port)) return;
    select(int(ports_->indexOf(port)));
    if (!openPort(port)) events_.logLine(texts_.msg(key("log_port_fail")) + port, grade::Error);
}

// The scan: one entry after another from the last, each probed for a second.
void GsmModem::detectModem() {
    dialogue_.enqueue({[this] {
        refreshPortChoices();
        // Starts at the last entry and walks down to index 0; reaching -1 ends the scan.
        return scanEntry(int(ports_->size()) - 1);
    }});
}

int GsmModem::scanEntry(int index) {
    if (index < 0) {
        // No modem found: selects the first entry, or none (-1) on an empty list, and reports an
        // empty port name.
        select(ports_->isEmpty() ? -1 : 0);
        setStatus(texts_.msg(key("msg_gsm_none")));
        emit scanFinished(QString());
        return 0;
    }
    select(index);
    const auto next = [this, index] { return scanEntry(index - 1); };
    // A port that does not open or does not take the probe is passed over with no wait.
    if (!openPort((*ports_)[index])) {
        dialogue_.then(next);
        return 0;
    }
    setStatus(texts_.msg(key("msg_gsm_none")));
    // Set before writing so the modem's echo is not consumed by the readyRead handler.
    probing_ = true;
    if (!writeBytes(at::probeCommand())) {
        probing_ = false;
        dialogue_.then(next);
        return 0;
    }
    dialogue_.then([this, index] { return scanVerdict(index); });
    // Gives the modem one second to answer before scanVerdict reads everything that has come.
    return kProbeReplyMs;
}

QByteArray GsmModem::probeReply() {
    // Clears the probing state so later bytes are logged again; a closed port gives an empty
    // reply.
    probing_ = false;
    return serialPort_.isOpen() ? serialPort_.readAll() : QByteArray();
}

int GsmModem::scanVerdict(int index) {
    const QByteArray reply = probeReply();
    const at::ProbeReply r = at::readProbeReply(reply);
    if (r.present) {
        // Found: the port stays open and the scan stops here, trying no lower entry.
        setStatus(texts_.msg(key("msg_gsm_detected")) + r.manufacturer);
        events_.logLine(statusText(), grade::Plain);
        emit scanFinished((*ports_)[index]);
        return 0;
    }
    // A device that said something is not a modem; a silent one is left as it is.
    if (!reply.isEmpty()) serialPort_.close();
    dialogue_.then([this, index] { return scanEntry(index - 1); });
    return 0;
}

void GsmModem::portChosen(const QString &portText) {
    dialogue_.enqueue({
        [this, portText] {
            // ports() reads the list first if none was read yet; a text not in it selects -1.
            select(int(ports().indexOf(portText)));
            settings_.set(keys::ModemPort, portText);
            setStatus(texts_.msg(key("msg_gsm_detecting")));
            if (openPort(portText)) return 0;
            // The status keeps saying "detecting"; the page reports the error.
            emit portError(portText, serialPort_.errorString());
            emit probeFinished(false);
            return TimedDialogue::End;
        },
        [this] {
            probing_ = true;
            if (writeBytes(at::probeCommand())) return kProbeReplyMs;
            probing_ = false;
            setStatus(texts_.msg(key("msg_gsm_none")));
            serialPort_.close();
            emit probeFinished(false);
            return TimedDialogue::End;
        },
        [this] {
            const QByteArray reply = probeReply();
            const at::ProbeReply r = at::readProbeReply(reply);
            if (r.present) {
                setStatus(texts_.msg(key("msg_gsm_detected")) + r.manufacturer);
            } else {
                setStatus(texts_.msg(key("msg_gsm_none")));
                // A port without a modem's answer is closed, so a later alarm message finds it
                // closed.
                serialPort_.close();
            }
            emit probeFinished(r.present);
            return 0;
        },
    });
}

void GsmModem::smsAlarmToggled() {
    // Does nothing while SMS alarms are off. A chosen port other than the saved one starts a full
    // scan; the saved port, when it is not the open one, is probed again.
    if (!settings_.get(keys::MotionSms)) return;
    const QString chosen = selectedPortText();
    if (settings_.get(keys::ModemPort) != chosen)
        detectModem();
    else if (portName_ != chosen)
        portChosen(chosen);
}

int GsmModem::alarmSmsFailed() {
    // Write failures go to the log at Alarm grade with the saved port; a closed port at the start
    // is logged as an Error without it.
    events_.logLine(texts_.msg(key("log_sms_fail")) + settings_.get(keys::ModemPort), grade::Alarm);
    emit smsFinished(false);
    return TimedDialogue::End;
}

void GsmModem::sendSms(const QString &message) {
    dialogue_.enqueue({
        [this] {
            if (!serialPort_.isOpen()) {
                events_.logLine(texts_.msg(key("log_sms_fail")), grade::Error);
                emit smsFinished(false);
                return TimedDialogue::End;
            }
            // Each step checks its own write; the first one that fails ends the dialogue through
            // alarmSmsFailed.
            return writeBytes(at::textModeCommand()) ? kAfterTextModeMs : alarmSmsFailed();
        },
        [this] {
            // The number is read when this step runs, not when the message was queued.
            const QString number = settings_.get(keys::SmsNumber);
            return writeBytes(at::sendCommand(number)) ? kAfterSendCommandMs : alarmSmsFailed();
        },
        [this, message] {
            if (!writeBytes(at::messageBody(message))) return alarmSmsFailed();
            // Success means every byte reached the driver; no answer from the modem is read here.
            emit smsFinished(true);
            return 0;
        },
    });
}

void GsmModem::sendTestSms() {
    // The test message's failures go to the operator's error box, not to the log.
    const auto failed = [this] {
        emit portError(portName_, serialPort_.errorString());
        emit smsFinished(false);
        return TimedDialogue::End;
    };
    dialogue_.enqueue({
        [this, failed] {
            if (!serialPort_.isOpen()) {
                // Opens the port last used, or the selected entry when none was opened yet.
                const QString port = portName_.isEmpty() ? selectedPortText() : portName_;
                if (!openPort(port)) return failed();
            }
            return writeBytes(at::textModeCommand()) ? kAfterTextModeTestMs : failed();
        },
        [this, failed] {
            const QString number = settings_.get(keys::SmsNumber);
            return writeBytes(at::sendCommand(number)) ? kAfterSendCommandMs : failed();
        },
        [this, failed] {
            // The test text comes from the language file, and a bare AT follows it.
            if (!writeBytes(at::messageBody(texts_.msg(key("msg_sms_test")))) ||
                !writeBytes(at::attentionCommand()))
                return failed();
            emit smsFinished(true);
            return 0;
        },
    });
}

}  // namespace vc
