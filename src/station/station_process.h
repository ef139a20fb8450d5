#pragma once
// What every station process does around its Station: one station per program folder,
// SIGTERM and SIGINT through the ordinary exit routine, and for a headless run the log
// lines on stdout.
#include <memory>

#include "core/program_folders.h"

class QCoreApplication;

namespace vc {

class InstanceLock;
class Station;
class TerminationSignals;

struct StationOptions {
    bool headless = false;
    bool check = false;  // --check: print what the station would use, then end
    // The headless box's tools (station_tools.h); each runs instead of a station.
    bool listSettings = false;
    QString getKey, setAssignment, addUser, removeUser, role;
    bool runsTool() const {
        return listSettings || !getKey.isEmpty() || !setAssignment.isEmpty() || !addUser.isEmpty() || !removeUser.isEmpty();
    }
};

// The program's name, version and options (--help, --version, --headless, --check, and with
// `tools` the settings and users options); --help and --version print and end the process here.
StationOptions describeStation(QCoreApplication &app, bool tools = false);

// Runs the tool the options ask for; the process's exit code.
int runStationTool(const StationOptions &options, const ProgramFolders &folders);

// The lock on the program folder, or null when another station holds it (the refusal
// text "Another instance of program is running!" is then on stderr). A program folder
// that has not got the shared files of an installed program yet is seeded from them.
std::unique_ptr<InstanceLock> claimProgramFolder(const ProgramFolders &folders);

// A station's SIGTERM/SIGINT handling: the exit routine without a question.
std::unique_ptr<TerminationSignals> stopOnTermination(Station &station);

// Runs a station without any window until it exits: every log line goes to stdout.
// Needs a running Qt application object (a GUI one: overlays and pictures are drawn).
// Returns the process exit code.
int runHeadless(const ProgramFolders &folders);

// The refusal text of a second start on the same program folder.
inline constexpr const char *kAnotherInstanceText = "Another instance of program is running!";

}  // namespace vc
