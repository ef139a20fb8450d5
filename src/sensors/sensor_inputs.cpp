#include "sensors/sensor_inputs.h"

#include "alarm/arming_control.h"
#include "alarm/motion_alarm.h"
#include "alarm/voice_alert.h"
#include "camera/camera_slots.h"
#include "core/event_sink.h"
#include "notify/sms/gsm_modem.h"
#include "platform/port_access.h"
#include "platform/program_launcher.h"
#include "platform/whole_file.h"
#include "recording/recording_control.h"
#include "sensors/lpt_detection.h"
#include "settings/interface_texts.h"
#include "settings/system_settings.h"

namespace vc {
namespace {

QString key(const char *pattern, int n) { return QString::fromLatin1(pattern).arg(n); }

const QString kSensorSuffix = QStringLiteral(" <SENSOR>");

}  // namespace

SensorInputs::SensorInputs(const Seams &seams, const Actions &actions, QObject *parent)
    : QObject(parent),
      settings_(seams.settings),
      folders_(seams.folders),
      texts_(seams.texts),
      events_(seams.events),
      actions_(actions),
      worker_(this, "sensors") {
    T_Sensor.setObjectName(QStringLiteral("T_Sensor"));
    T_Sensor.setInterval(500);
    connect(&T_Sensor, &QTimer::timeout, this, &SensorInputs::T_SensorTimer);
    for (int c = 0; c < CameraSlots::kCount; ++c)
        connect(&actions_.cameras.slot(c).V, &CaptureControl::fileCompleted, this,
                [this, c](const QString &file) { fileCompleted(c, file); });
}

SensorInputs::~SensorInputs() = default;

void SensorInputs::DetectLPT() {
    const LptSources sources = LptSources::fromEnvironment(settings_.value(QStringLiteral("E_lpt_address")));
    worker_.run([sources] { return std::shared_ptr<PortAccess>(vc::DetectLPT(sources)); },
                [this](std::shared_ptr<PortAccess> port) {
                    port_ = std::move(port);
                    portName_ = port_ ? port_->name() : QString();
                    detectionDone_ = true;
                    // No port: sensor input stays off until the station starts again.
                    if (!port_) settings_.setValue(QStringLiteral("CB_input_parallel"), QStringLiteral("False"));
                    emit portDetected(port_ != nullptr, portName_);
                });
}

void SensorInputs::T_SensorTimer() {
    if (polling_) return;  // the port has not answered the last poll yet
    const bool master = settings_.flag(QStringLiteral("CB_master_control"));
    const bool input = settings_.flag(QStringLiteral("CB_input_parallel"));
    if (!port_ || (!master && !input)) {
        applyPoll(Sample{});
        return;
    }
    polling_ = true;
    PortAccess *port = port_.get();  // the worker ends before the port goes
    worker_.run(
        [port, master, input] {
            Sample s;
            if (master) {
                const int pin = GetPin(*port, port->base() + lpt::Status, 7);
                if (pin >= 0) s.masterPin = pin;
            }
            if (input) s.lines = readPort(*port, port->base() + lpt::Data);
            return s;
        },
        [this](const Sample &s) {
            polling_ = false;
            applyPoll(s);
        });
}

void SensorInputs::applyPoll(const Sample &sample) {
    ArmingControl &arming = actions_.arming;
    if (sample.masterPin && settings_.flag(QStringLiteral("CB_master_control"))) {
        if (*sample.masterPin == 1 && arming.systemArmed())
            arming.setSystemArmed(false);
        else if (*sample.masterPin == 0 && !arming.systemArmed())
            arming.setSystemArmed(true);
    }
    if (!arming.systemArmed()) {
        emit polled();
        return;
    }
    armBright_ = !armBright_;
    emit armLightBlinked(armBright_);

    if (settings_.flag(QStringLiteral("CB_input_parallel"))) {
        for (int n = 0; n < kCount; ++n) {
            const QString name = settings_.value(key("E_sen%1", n));
            if (captions_[n] != name) {
                captions_[n] = name;
                emit sensorChanged(n);
            }
            if (!settings_.flag(key("CB_sen%1", n))) {
                setLight(n, SensorLight::NotConnected);
                continue;
            }
            if (!sample.lines) continue;  // unreadable this time: the lights stay as they are
            const int level = (*sample.lines >> n) & 1;
            const bool offNormal =
                settings_.value(QStringLiteral("CB_sen%1_%2").arg(n).arg(level)) == QLatin1String("False");
            if (offNormal) {
                SensorAlarm(n);
                setLight(n, SensorLight::Triggered);
            } else if (lights_[n] == SensorLight::Triggered) {
                normalize(n);
            } else {
                setLight(n, SensorLight::Normal);
            }
        }
    }
    emit polled();
}

void SensorInputs::setLight(int n, SensorLight light) {
    if (lights_[n] == light) return;
    lights_[n] = light;
    emit sensorChanged(n);
}

int SensorInputs::sensorCamera(int n) const {
    bool ok = false;
    const int c = settings_.value(key("CBox_SenCam%1", n)).trimmed().toInt(&ok);
    return ok && c >= 0 && c < CameraSlots::kCount ? c : -1;
}

void SensorInputs::SensorAlarm(int n) {
    if (lights_[n] == SensorLight::Triggered) return;
    const QString number = QString::number(n);
    const QString name = settings_.value(key("E_sen%1", n));
    ++counters_[n];
    events_.Log(name + texts_.msg(QStringLiteral("log_sensor_trigger")), grade::Alarm);
    const QString remark = texts_.msg(settings_.flag(key("CB_sen%1_1", n)) ? QStringLiteral("msg_sensor_10")
                                                                             : QStringLiteral("msg_sensor_01"));
    events_.SensorRow(n, name, remark);

    if (settings_.flag(QStringLiteral("CB_sensor_snd")) && actions_.voice.Play(n, AlertKind::SENSOR) == -1)
        events_.Log(texts_.msg(QStringLiteral("msg_sensor_snd_err1")) + number + QStringLiteral(".wav") +
                        texts_.msg(QStringLiteral("msg_sensor_snd_err2")),
                    grade::Minor);
    if (settings_.flag(QStringLiteral("CB_sensor_sms")) && !settings_.value(QStringLiteral("E_mobile_no")).isEmpty())
        actions_.modem.SendSms(texts_.msg(QStringLiteral("msg_sms_sen")) + name + u'.');
    if (settings_.flag(QStringLiteral("CB_sensor_email")) && !settings_.value(QStringLiteral("E_mail_to")).isEmpty())
        writeNotice(n, name);

    const int c = sensorCamera(n);
    if (c >= 0 && settings_.flag(key("CB_SenCam%1", n))) {
        CameraSlot &slot = actions_.cameras.slot(c);
        if (!slot.recording()) {
            slot.pendingLogSuffix = kSensorSuffix;
            actions_.recording.P_rec0Click(c);
        }
    }
    if (settings_.flag(key("CB_SenProg%1", n))) runProgram(settings_.value(key("E_SenProg%1", n)));
}

void SensorInputs::normalize(int n) {
    events_.Log(settings_.value(key("E_sen%1", n)) + texts_.msg(QStringLiteral("log_sensor_normal")), grade::Notice);
    setLight(n, SensorLight::Normal);
    const int c = sensorCamera(n);
    if (c >= 0 && settings_.flag(key("CB_SenCam%1", n)) && actions_.cameras.slot(c).recording()) {
        CameraSlot &slot = actions_.cameras.slot(c);
        const QString file = slot.V.CapFilename();
        const bool mail = settings_.flag(key("CB_SenMail%1", n));
        const bool ftp = settings_.flag(key("CB_SenFTP%1", n));
        // Handed over once the capture has closed the file complete.
        if (mail || ftp) pendingHandOver_[c] = {file, mail, ftp};
        slot.pendingLogSuffix = kSensorSuffix;
        actions_.recording.P_rec0Click(c);
    }
    if (settings_.flag(key("CB_SenProg%1", n))) runProgram(settings_.value(key("E_SenProg%1R", n)));
}

void SensorInputs::fileCompleted(int slot, const QString &file) {
    HandOver &h = pendingHandOver_[slot];
    if (h.file.isEmpty() || h.file != file) return;
    const HandOver ready = h;
    h = HandOver{};
    actions_.handOver.handOverRecording(ready.file, ready.mail, ready.ftp);
}

void SensorInputs::writeNotice(int n, const QString &name) {
    const QString file = folders_.emailCache() + QStringLiteral("Sensor%1.sen").arg(n);
    const QByteArray text = (texts_.msg(QStringLiteral("mail_body_sensor")) + name).toUtf8();
    worker_.run(
        // Replaces a notice not mailed yet; the mail sender never sees half a file.
        [file, text] { return writeWholeFile(file, text); },
        [this](bool written) {
            if (!written) events_.Log(QStringLiteral("Cache Error (email)!"), grade::Error);
        });
}

void SensorInputs::runProgram(const QString &commandLine) {
    if (commandLine.trimmed().isEmpty()) return;
    launchDetached(commandLine);  // its outcome is not checked
}

}  // namespace vc
