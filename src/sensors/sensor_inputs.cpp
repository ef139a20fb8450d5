/*
 * Polls the parallel port every 500 ms on a worker and turns each sample into the system arm
 * state, a blinking arm light, per-sensor lights and alarm events. While no port is set,
 * pollSensors feeds an empty sample, so nothing is read until detectParallelPort has delivered
 * one. applyPoll is the one place a sample is interpreted: the master pin drives arming, and while
 * the system is armed each enabled sensor's level is compared with its per-level setting. trip and
 * returnToNormal pair Start and End alarms with the Triggered light.
 */
#include "sensors/sensor_inputs.h"

#include "alarm/alarm_actions.h"
#include "alarm/arming_control.h"
#include "platform/clock.h"
#include "platform/port_access.h"
#include "sensors/lpt_detection.h"
#include "settings/system_settings.h"

namespace vc {
namespace {

QString key(const char *pattern, int n) { return QString::fromLatin1(pattern).arg(n); }

}  // namespace

SensorInputs::SensorInputs(SystemSettings &settings, ArmingControl &arming, AlarmActions &alarms, QObject *parent)
    : QObject(parent), settings_(settings), arming_(arming), alarms_(alarms), worker_(this, "sensors") {
    sensorPollTimer.setObjectName(QStringLiteral("T_Sensor"));
    sensorPollTimer.setInterval(500);
    connect(&sensorPollTimer, &QTimer::timeout, this, &SensorInputs::pollSensors);
}

std::array<int, SensorInputs::kCount> &SensorInputs::sensorCounters() { return alarms_.counters().sensorAlarms(); }

SensorInputs::~SensorInputs() = default;

void SensorInputs::detectParallelPort() {
    const LptSources sources = LptSources::fromEnvironment(settings_.get(keys::PortAddress));
    worker_.run([sources] { return std::shared_ptr<PortAccess>(vc::detectParallelPort(sources)); },
                [this](std::shared_ptr<PortAccess> port) {
                    port_ = std::move(port);
                    portName_ = port_ ? port_->name() : QString();
                    detectionDone_ = true;
                    // No port: sensor input stays off until the station starts again.
                    if (!port_) settings_.set(keys::ParallelPortInputs, false);
                    emit portDetected(port_ != nullptr, portName_);
                });
}

void SensorInputs::pollSensors() {
    // polling_ keeps at most one read job outstanding, and a tick that arrives meanwhile is
    // dropped.
    if (polling_) return;  // the port has not answered the last poll yet
    const bool master = settings_.get(keys::MasterSwitch);
    const bool input = settings_.get(keys::ParallelPortInputs);
    if (!port_ || (!master && !input)) {
        // An empty sample still runs applyPoll, so the arm light keeps blinking while the system
        // is armed.
        applyPoll(Sample{});
        return;
    }
    polling_ = true;
    PortAccess *port = port_.get();  // the worker ends before the port goes
    worker_.run(
        [port, master, input] {
            Sample s;
            if (master) {
                // Bit 7 of the status register feeds masterPin; a failed read leaves masterPin
                // unset.
                const int pin = readPin(*port, port->base() + lpt::Status, 7);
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
    ArmingControl &arming = arming_;
    if (sample.masterPin && settings_.get(keys::MasterSwitch)) {
        // Pin 1 disarms the system and pin 0 arms it; a pin that already matches the state changes
        // nothing.
        if (*sample.masterPin == 1 && arming.systemArmed())
            arming.setSystemArmed(false);
        else if (*sample.masterPin == 0 && !arming.systemArmed())
            arming.setSystemArmed(true);
    }
    if (!arming.systemArmed()) {
        emit polled();
        return;
    }
    // The flag flips on each poll while armed, so at 500 ms the light changes twice a second.
    armBright_ = !armBright_;
    emit armLightBlinked(armBright_);

    if (settings_.get(keys::ParallelPortInputs)) {
        for (int n = 0; n < kCount; ++n) {
            const QString name = settings_.get(keys::SensorName[n]);
            // Captions are re-read on every poll, so a renamed sensor shows without a restart.
            if (captions_[n] != name) {
                captions_[n] = name;
                emit sensorChanged(n);
            }
            if (!settings_.get(keys::SensorEnabled[n])) {
                setLight(n, SensorLight::NotConnected);
                continue;
            }
            if (!sample.lines) continue;  // unreadable this time: the lights stay as they are
            const int level = (*sample.lines >> n) & 1;
            // A level is off-normal when its setting is "False". For sensor 2 reading bit 2 as 1,
            // the key is "CB_sen2_1".
            const bool offNormal =
                settings_.value(QStringLiteral("CB_sen%1_%2").arg(n).arg(level)) == QLatin1String("False");
            if (offNormal) {
                trip(n);
                setLight(n, SensorLight::Triggered);
            } else if (lights_[n] == SensorLight::Triggered) {
                returnToNormal(n);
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

void SensorInputs::trip(int n) {
    // Only the first off-normal poll raises Start, because later polls find the light already
    // Triggered.
    if (lights_[n] == SensorLight::Triggered) return;
    raise(n, true);
}

void SensorInputs::returnToNormal(int n) {
    setLight(n, SensorLight::Normal);
    raise(n, false);
}

void SensorInputs::raise(int n, bool starts) {
    alarms_.raise(AlarmEvent{AlarmSource::Sensor, n, starts ? AlarmEvent::Phase::Start : AlarmEvent::Phase::End,
                             Clock::now(), nullptr});
}

}  // namespace vc
