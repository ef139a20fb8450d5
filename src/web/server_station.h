#pragma once
// The parts of the station the web console and its pages work with, handed over by the
// Station that makes the console (the console sits below it and never includes it). All of
// them belong to the main thread: a handler uses them only inside a job it posts there
// (server_context.h, `calls.post` / `calls.ask`).
#include <functional>

#include "core/program_folders.h"

namespace vc {

class ArmingControl;
class CameraSlots;
class EventLog;
class InterfaceTexts;
class LogFolder;
class RecordingControl;
class RemoteControl;
class Scheduler;
class SystemSettings;

struct WebStation {
    ProgramFolders folders;
    SystemSettings &settings;
    InterfaceTexts &texts;
    EventLog &log;
    LogFolder &logFolder;
    CameraSlots &cameras;
    RecordingControl &recording;
    ArmingControl &arming;
    Scheduler &scheduler;
    RemoteControl &remote;
    // Puts settings changed in system.dat's values into effect, as the window does when its
    // pages are saved: the settings file written, the servers and links that read them
    // started again. Set by the Station.
    std::function<void()> settingsSaved;
};

}  // namespace vc
