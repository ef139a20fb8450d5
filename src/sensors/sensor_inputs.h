#pragma once
// The eight sensors on the parallel port's data lines and the master control pin.
//
// `T_Sensor` ticks every 500 ms on the main thread. The port is read on the "sensors"
// worker (a device request may wait), and the answer is applied on the main thread:
//   - master control (`CB_master_control`): status bit 7 set (pin 11 at 0 V) disarms the
//     system, clear arms it again;
//   - while the system is disarmed nothing else happens; while armed the system arm light
//     blinks between blue and navy;
//   - with `CB_input_parallel`, every connected sensor (`CB_sen<n>`) whose line is not at
//     its normal level (`CB_sen<n>_1` / `CB_sen<n>_0`) triggers once (`SensorAlarm`) and
//     normalizes once when the line returns.
// Without a port nothing is read or written, ever; the system arm light still blinks.
//
// A trigger counts, logs, writes the Sensor row, plays the sensor's voice alert, sends an
// SMS, queues the notice mail "Sensor<n>.sen", starts the chosen camera's recording and runs
// the sensor's program, each as its settings say. Normalizing logs, stops that camera's
// recording (whoever started it), hands the finished file to the mail and FTP caches once
// its capture has closed it, and runs the sensor's second program.
#include <QObject>
#include <QString>
#include <QTimer>
#include <array>
#include <memory>
#include <optional>

#include "core/program_folders.h"
#include "platform/serial_worker.h"

namespace vc {

class ArmingControl;
class CameraSlots;
class EventSink;
class GsmModem;
class InterfaceTexts;
class MotionAlarmActions;
class PortAccess;
class RecordingControl;
class SystemSettings;
class VoiceAlert;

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

    struct Seams {
        const ProgramFolders &folders;  // the mail cache
        SystemSettings &settings;       // `CB_input_parallel` is switched off without a port
        const InterfaceTexts &texts;
        EventSink &events;
    };
    struct Actions {
        ArmingControl &arming;
        CameraSlots &cameras;
        RecordingControl &recording;
        MotionAlarmActions &handOver;  // the mail and FTP hand-over of recordings
        VoiceAlert &voice;
        GsmModem &modem;
    };
    SensorInputs(const Seams &seams, const Actions &actions, QObject *parent = nullptr);
    ~SensorInputs() override;

    // Start-up: looks for the port on the worker. Without one, `CB_input_parallel` is set
    // "False". `portDetected` tells the outcome either way.
    void DetectLPT();
    bool detectionDone() const { return detectionDone_; }
    bool portFound() const { return port_ != nullptr; }
    QString portName() const { return portName_; }

    // The poll, every 500 ms from start-up; the station starts it.
    QTimer T_Sensor;
    void T_SensorTimer();
    // The trigger actions of sensor n; nothing while the sensor is triggered already.
    void SensorAlarm(int n);

    SensorLight light(int n) const { return lights_[n]; }
    // The sensor's name (`E_sen<n>`) as the lights show it.
    QString caption(int n) const { return captions_[n]; }
    // The system arm light's blink phase while armed: blue (true) or navy.
    bool armLightBright() const { return armBright_; }
    // Triggers per sensor since the daily report last read them.
    std::array<int, kCount> &sensorCounters() { return counters_; }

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
    void normalize(int n);
    void setLight(int n, SensorLight light);
    void writeNotice(int n, const QString &name);
    // The camera of sensor n's recording, or -1.
    int sensorCamera(int n) const;
    void runProgram(const QString &commandLine);
    void fileCompleted(int slot, const QString &file);

    SystemSettings &settings_;
    const ProgramFolders &folders_;
    const InterfaceTexts &texts_;
    EventSink &events_;
    Actions actions_;
    std::shared_ptr<PortAccess> port_;
    QString portName_;
    bool detectionDone_ = false;
    bool polling_ = false;
    bool armBright_ = true;
    std::array<SensorLight, kCount> lights_{};
    std::array<QString, kCount> captions_;
    std::array<int, kCount> counters_{};
    struct HandOver {
        QString file;
        bool mail = false;
        bool ftp = false;
    };
    // Per camera slot: the recording a sensor stopped, waiting for its capture to close it.
    std::array<HandOver, 16> pendingHandOver_;
    SerialWorker worker_;  // last: its jobs use the port
};

}  // namespace vc
