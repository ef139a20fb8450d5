#pragma once
// The eight sensors on the parallel port's data lines and the master control pin.
//
// `sensorPollTimer` ticks every 500 ms on the main thread. The port is read on the "sensors"
// worker (a device request may wait), and the answer is applied on the main thread:
//   - master control (`CB_master_control`): status bit 7 set (pin 11 at 0 V) disarms the
//     system, clear arms it again;
//   - while the system is disarmed nothing else happens; while armed the system arm light
//     blinks between blue and navy;
//   - with `CB_input_parallel`, every connected sensor (`CB_sen<n>`) whose line is not at
//     its normal level (`CB_sen<n>_1` / `CB_sen<n>_0`) trips once (`trip`) and returns to
//     normal once when the line returns.
// Without a port nothing is read or written, ever; the system arm light still blinks.
//
// A trip and a return to normal are raised as alarm events of the sensor; the alarm
// pipeline (src/alarm/alarm_actions.h) counts them and runs the actions: the line and the
// Sensor row, the voice alert, the SMS, the notice mail, the chosen camera's recording and
// its hand-over, and the sensor's programs, each as its settings say.
#include <QObject>
#include <QString>
#include <QTimer>
#include <array>
#include <memory>
#include <optional>

#include "platform/serial_worker.h"

namespace vc {

class AlarmActions;
class ArmingControl;
class PortAccess;
class SystemSettings;

// A sensor's two lights (side panel and floor map) always show the same state.
enum class SensorLight {
    NotConnected,  // green: the sensor's box is unticked (and before the first poll)
    Normal,        // lime: at its normal level
    Triggered,     // red
};

class SensorInputs : public QObject {
    Q_OBJECT
public:
    static constexpr int kCount = 8;

    // settings: `CB_input_parallel` is switched off without a port. The master control pin
    // arms and disarms the system; trips and returns to normal go to the alarm pipeline.
    SensorInputs(SystemSettings &settings, ArmingControl &arming, AlarmActions &alarms, QObject *parent = nullptr);
    ~SensorInputs() override;

    // Start-up: looks for the port on the worker. Without one, `CB_input_parallel` is set
    // "False". `portDetected` tells the outcome either way.
    void detectParallelPort();
    bool detectionDone() const { return detectionDone_; }
    bool portFound() const { return port_ != nullptr; }
    QString portName() const { return portName_; }

    // The poll, every 500 ms from start-up; the station starts it.
    QTimer sensorPollTimer;
    void pollSensors();
    // Sensor n trips: its alarm starts, unless the sensor is triggered already.
    void trip(int n);

    SensorLight light(int n) const { return lights_[n]; }
    // The sensor's name (`E_sen<n>`) as the lights show it.
    QString caption(int n) const { return captions_[n]; }
    // The system arm light's blink phase while armed: blue (true) or navy.
    bool armLightBright() const { return armBright_; }
    // Triggers per sensor since the daily report last read them.
    std::array<int, kCount> &sensorCounters();

signals:
    void portDetected(bool found, const QString &name);
    // Sensor n's light or caption changed.
    void sensorChanged(int n);
    void armLightBlinked(bool bright);
    // A poll was applied (the port's answer, or no port to ask).
    void polled();

private:
    struct Sample {
        std::optional<int> masterPin;   // status bit 7
        std::optional<quint8> lines;    // the data register
    };
    void applyPoll(const Sample &sample);
    void returnToNormal(int n);
    void raise(int n, bool starts);
    void setLight(int n, SensorLight light);

    SystemSettings &settings_;
    ArmingControl &arming_;
    AlarmActions &alarms_;
    std::shared_ptr<PortAccess> port_;
    QString portName_;
    bool detectionDone_ = false;
    bool polling_ = false;
    bool armBright_ = true;
    std::array<SensorLight, kCount> lights_{};
    std::array<QString, kCount> captions_;
    SerialWorker worker_;  // last: its jobs use the port
};

}  // namespace vc
