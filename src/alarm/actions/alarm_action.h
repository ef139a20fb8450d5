#pragma once
// One action of the alarm pipeline: it reads its own settings for the event's source kind
// and does its part, or nothing. `AlarmActions` runs the actions in order for each event.
#include "alarm/alarm_event.h"

namespace vc {

class AlarmObservers;
class AlarmSettings;
class CameraSlots;
class EventSink;
class GsmModem;
class InterfaceTexts;
class LogFolder;
class ProgramFolders;
class RecordingControl;
class RecordingHandOver;
class VoiceAlert;

// What the actions act on; each takes what it needs from it.
struct AlarmContext {
    const AlarmSettings &settings;
    const ProgramFolders &folders;  // the mail and FTP caches
    const LogFolder &logFolder;
    const InterfaceTexts &texts;
    EventSink &events;
    CameraSlots &cameras;
    RecordingControl &recording;
    RecordingHandOver &handOver;
    VoiceAlert &voice;
    GsmModem &modem;
    const AlarmObservers &observers;  // told last, once the actions have run
};

class AlarmAction {
public:
    explicit AlarmAction(const AlarmContext &context) : c_(context) {}
    virtual ~AlarmAction() = default;
    virtual void run(AlarmEvent &event) = 0;

protected:
    const AlarmContext c_;
};

}  // namespace vc
