#pragma once
// The alarm pipeline. A camera's motion (`MotionAlarmActions`) and a sensor
// (`SensorInputs`) raise an `AlarmEvent`; `AlarmActions` counts it for the daily report and
// runs every action on it, in the order of its list. Each action reads its own settings for
// the event's source kind and leaves alone what is not its kind's.
#include <QObject>
#include <memory>
#include <vector>

#include "alarm/actions/alarm_action.h"
#include "alarm/alarm_counters.h"
#include "alarm/alarm_observers.h"
#include "alarm/alarm_settings.h"
#include "alarm/recording_hand_over.h"

namespace vc {

class SystemSettings;

class AlarmActions : public QObject {
    Q_OBJECT
public:
    struct Seams {
        const ProgramFolders &folders;  // the mail and FTP caches
        const LogFolder &logFolder;
        const SystemSettings &settings;
        const InterfaceTexts &texts;
        EventSink &events;
    };
    AlarmActions(const Seams &seams, CameraSlots &cameras, RecordingControl &recording, VoiceAlert &voice,
                 GsmModem &modem, QObject *parent = nullptr);
    ~AlarmActions() override;

    void raise(AlarmEvent event);

    AlarmCounters &counters() { return counters_; }
    RecordingHandOver &handOver() { return handOver_; }
    // Whoever wants to hear every alarm event (after the actions) adds itself here.
    AlarmObservers &observers() { return observers_; }
    const AlarmSettings &settings() const { return settings_; }

private:
    AlarmSettings settings_;
    AlarmCounters counters_;
    RecordingHandOver handOver_;
    AlarmObservers observers_;
    std::vector<std::unique_ptr<AlarmAction>> actions_;
};

}  // namespace vc
