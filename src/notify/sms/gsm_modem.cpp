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
    ComPort1.setObjectName(QStringLiteral("ComPort1"));
    connect(&ComPort1, &QSerialPort::readyRead, this, [this] {
        if (!probing_) ComPort1RxChar(ComPort1.bytesAvailable());
    });
    // A device that went away (unplugged, its other end closed) makes every further read
    // fail at once, for ever; closing the port stops that. Later messages then find the port
    // closed and say so in the log.
    connect(&ComPort1, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError e) {
        if ((e == QSerialPort::ReadError || e == QSerialPort::ResourceError) && ComPort1.isOpen())
            ComPort1.close();
    });
    connect(&dialogue_, &TimedDialogue::idle, this, &GsmModem::idle);
}

GsmModem::~GsmModem() = default;

const QStringList &GsmModem::ports() const {
    if (!ports_) {
        ports_ = listSerialPorts();
        selected_ = int(ports_->indexOf(settings_.get(keys::ModemPort)));
    }
    return *ports_;
}

void GsmModem::refreshPortChoices() {
    const QString current = ports_ ? selectedPortText() : settings_.get(keys::ModemPort);
    ports_ = listSerialPorts();
    selected_ = int(ports_->indexOf(current));
    emit portChoicesChanged();
}

void GsmModem::select(int index) {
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
    ComPort1.close();
    portName_ = name;
    ComPort1.setPortName(name);
    ComPort1.setBaudRate(QSerialPort::Baud9600);
    ComPort1.setDataBits(QSerialPort::Data8);
    ComPort1.setParity(QSerialPort::NoParity);
    ComPort1.setStopBits(QSerialPort::OneStop);
    ComPort1.setFlowControl(QSerialPort::NoFlowControl);
    if (!ComPort1.open(QIODevice::ReadWrite)) return false;
    // DTR and RTS stay low. Pseudo-terminals have no modem lines; that is not an error.
    ComPort1.setDataTerminalReady(false);
    ComPort1.setRequestToSend(false);
    ComPort1.clearError();
    return true;
}

bool GsmModem::writeBytes(const QByteArray &bytes) {
    if (!ComPort1.isOpen()) return false;
    ComPort1.clearError();
    if (ComPort1.write(bytes) != bytes.size()) return false;
    // Hand the bytes to the driver now, so the pause that follows is a pause on the line.
    ComPort1.flush();
    return ComPort1.error() == QSerialPort::NoError;
}

void GsmModem::ComPort1RxChar(qint64 count) {
    const QByteArray bytes = ComPort1.read(count);
    if (bytes.isEmpty()) return;
    events_.Log(QStringLiteral("MOBILEPHONE :") + QString::fromLatin1(bytes), grade::Trace);
}

void GsmModem::openAtStartUp() {
    const QString port = settings_.get(keys::ModemPort);
    if (!settings_.get(keys::MotionSms) || port.isEmpty()) return;
    refreshPortChoices();
    if (!ports_->contains(port)) return;
    select(int(ports_->indexOf(port)));
    if (!openPort(port)) events_.Log(texts_.msg(key("log_port_fail")) + port, grade::Error);
}

// The scan: one entry after another from the last, each probed for a second.
void GsmModem::DetectMobile() {
    dialogue_.enqueue({[this] {
        refreshPortChoices();
        return scanEntry(int(ports_->size()) - 1);
    }});
}

int GsmModem::scanEntry(int index) {
    if (index < 0) {
        select(ports_->isEmpty() ? -1 : 0);
        setStatus(texts_.msg(key("msg_gsm_none")));
        emit scanFinished(QString());
        return 0;
    }
    select(index);
    const auto next = [this, index] { return scanEntry(index - 1); };
    if (!openPort((*ports_)[index])) {
        dialogue_.then(next);
        return 0;
    }
    setStatus(texts_.msg(key("msg_gsm_none")));
    probing_ = true;
    if (!writeBytes(at::probeCommand())) {
        probing_ = false;
        dialogue_.then(next);
        return 0;
    }
    dialogue_.then([this, index] { return scanVerdict(index); });
    return kProbeReplyMs;
}

QByteArray GsmModem::probeReply() {
    probing_ = false;
    return ComPort1.isOpen() ? ComPort1.readAll() : QByteArray();
}

int GsmModem::scanVerdict(int index) {
    const QByteArray reply = probeReply();
    const at::ProbeReply r = at::readProbeReply(reply);
    if (r.present) {
        setStatus(texts_.msg(key("msg_gsm_detected")) + r.manufacturer);
        events_.Log(statusText(), grade::Plain);
        emit scanFinished((*ports_)[index]);
        return 0;
    }
    // A device that said something is not a modem; a silent one is left as it is.
    if (!reply.isEmpty()) ComPort1.close();
    dialogue_.then([this, index] { return scanEntry(index - 1); });
    return 0;
}

void GsmModem::CBox_comportChange(const QString &portText) {
    dialogue_.enqueue({
        [this, portText] {
            select(int(ports().indexOf(portText)));
            settings_.set(keys::ModemPort, portText);
            setStatus(texts_.msg(key("msg_gsm_detecting")));
            if (openPort(portText)) return 0;
            // The status keeps saying "detecting"; the page reports the error.
            emit portError(portText, ComPort1.errorString());
            emit probeFinished(false);
            return TimedDialogue::End;
        },
        [this] {
            probing_ = true;
            if (writeBytes(at::probeCommand())) return kProbeReplyMs;
            probing_ = false;
            setStatus(texts_.msg(key("msg_gsm_none")));
            ComPort1.close();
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
                ComPort1.close();
            }
            emit probeFinished(r.present);
            return 0;
        },
    });
}

void GsmModem::CB_motion_smsClick() {
    if (!settings_.get(keys::MotionSms)) return;
    const QString chosen = selectedPortText();
    if (settings_.get(keys::ModemPort) != chosen)
        DetectMobile();
    else if (portName_ != chosen)
        CBox_comportChange(chosen);
}

int GsmModem::alarmSmsFailed() {
    events_.Log(texts_.msg(key("log_sms_fail")) + settings_.get(keys::ModemPort), grade::Alarm);
    emit smsFinished(false);
    return TimedDialogue::End;
}

void GsmModem::SendSms(const QString &message) {
    dialogue_.enqueue({
        [this] {
            if (!ComPort1.isOpen()) {
                events_.Log(texts_.msg(key("log_sms_fail")), grade::Error);
                emit smsFinished(false);
                return TimedDialogue::End;
            }
            return writeBytes(at::textModeCommand()) ? kAfterTextModeMs : alarmSmsFailed();
        },
        [this] {
            const QString number = settings_.get(keys::SmsNumber);
            return writeBytes(at::sendCommand(number)) ? kAfterSendCommandMs : alarmSmsFailed();
        },
        [this, message] {
            if (!writeBytes(at::messageBody(message))) return alarmSmsFailed();
            emit smsFinished(true);
            return 0;
        },
    });
}

void GsmModem::SB_smsClick() {
    // The test message's failures go to the operator's error box, not to the log.
    const auto failed = [this] {
        emit portError(portName_, ComPort1.errorString());
        emit smsFinished(false);
        return TimedDialogue::End;
    };
    dialogue_.enqueue({
        [this, failed] {
            if (!ComPort1.isOpen()) {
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
            if (!writeBytes(at::messageBody(texts_.msg(key("msg_sms_test")))) ||
                !writeBytes(at::attentionCommand()))
                return failed();
            emit smsFinished(true);
            return 0;
        },
    });
}

}  // namespace vc
