/*
 * Starts the alarm's external program detached: a sensor starts one at its trip and one at its
 * return to normal, and a camera starts one only at its episode start.
 */
#include "alarm/actions/program_action.h"

#include "alarm/alarm_program.h"
#include "alarm/alarm_settings.h"
#include "camera/camera_slots.h"
#include "camera/event_name.h"
#include "platform/program_launcher.h"

namespace vc {

void ProgramAction::run(AlarmEvent &event) {
    if (event.fromSensor()) {
        // Only Start and End reach the settings; `event.ends()` picks the end command over the
        // trip command.
        if (event.phase == AlarmEvent::Phase::Continues) return;
        const QString commandLine = c_.settings.sensorProgram(event.number, event.ends());
        if (!commandLine.trimmed().isEmpty()) launchDetached(commandLine);
        return;
    }
    if (!event.starts()) return;
    const std::optional<MotionProgramSettings> program = c_.settings.motionProgram();
    if (!program) return;
    const int n = event.number;
    const QString name = eventName(c_.cameras.slot(n).name(), event.when);
    auto launch = [p = *program, n, name] {
        launchMotionProgram(p.commandLine, n, p.appendCamera, name, p.appendFrame);
    };
    // When no still is being written, for example with stills switched off, the program starts at
    // once even though `appendFrame` is set.
    if (event.still && program->appendFrame)
        event.still->whenWritten.push_back(launch);
    else
        launch();
}

}  // namespace vc
