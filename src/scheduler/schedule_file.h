#pragma once
// Reading and writing schedule.dat. These touch the disk: the station calls them at
// start-up and on its scheduler's worker, never from a timer tick.
#include <QString>

#include "scheduler/schedule.h"

namespace vc {

struct ScheduleFileRead {
    bool exists = false;
    // The file exists but could not be read, or its text is not UTF-8: why.
    QString error;
    Schedule::Parsed parsed;
    // Something in the file is not an entry: saving the entries alone would lose it.
    bool broken() const { return !error.isEmpty() || !parsed.problems.isEmpty(); }
};

ScheduleFileRead readScheduleFile(const QString &path);

// Replaces the file with `text` (UTF-8) atomically: a crash mid-write leaves the old file.
bool writeScheduleFile(const QString &path, const QString &text, QString *error);

// Moves a broken file aside, unchanged, to "<path>.broken" (or ".broken.1", ".broken.2"...
// when that is taken). Returns the new path; empty with `error` set when it cannot move.
QString keepBrokenScheduleFile(const QString &path, QString *error);

}  // namespace vc
