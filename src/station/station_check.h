#pragma once
// `--check`: what a station would use on this machine, one line each, and whether anything
// it needs is missing. Read-only: it creates no folder and no file. The facts of the
// machine are gathered apart from their judgement, so the judgement can be tried on
// machines that are not this one.
#include <QString>
#include <QStringList>
#include <QVector>

#include "camera/capture/capture_types.h"
#include "core/program_place.h"
#include "platform/audio_probe.h"

namespace vc {

class VolumeLayer;

struct CheckLine {
    enum class State {
        Ok,       // present and usable
        Note,     // absent or left out, and the station runs without it
        Missing,  // the station needs it: the check fails
    };
    QString subject;
    QString text;
    State state = State::Ok;
};

struct CheckReport {
    QVector<CheckLine> lines;
    bool missingRequired() const;
    QString text() const;  // the printed form, a summary line last
};

// This machine as the station would see it (the disks come from a VolumeLayer).
struct StationFacts {
    ProgramPlace place;
    QString home;                // the user's home folder (decides the disk mapping)
    CaptureDeviceList devices;   // video and audio capture devices found
    QStringList serialPorts;
    AudioProbe audio;
};

// Gathers the facts of this process and machine; waits on devices and the sound server.
StationFacts gatherStationFacts();

// Judges the facts; reads the settings file and the camera profiles of the program folder.
CheckReport checkStation(const StationFacts &facts, const VolumeLayer &volumes);

// The whole `--check`: prints the report on stdout and returns the exit code (0 when
// nothing required is missing, 1 otherwise).
int runCheck();

}  // namespace vc
