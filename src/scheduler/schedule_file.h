#pragma once
// Reading and writing schedule.dat. These touch the disk: the station calls them at
// start-up and on its scheduler's worker, never from a timer tick.
#include <QString>

#include "scheduler/schedule.h"

namespace vc {

struct ScheduleFileRead {
    bool exists = false;
    // The file exists but could not be read (not to be opened, larger than any schedule,
    // binary data): why.
    QString error;
    Schedule::Parsed parsed;
    // Something in the file is not an entry: saving the entries alone would lose it.
    bool broken() const { return !error.isEmpty() || !parsed.problems.isEmpty(); }
    // What was wrong, in a few words: the read error, or the first lines that are no entry.
    QString problemText() const;
};

// UTF-8, or Latin-1 when the bytes are not UTF-8.
ScheduleFileRead readScheduleFile(const QString &path);

// Replaces the file with `text` (UTF-8) atomically: a crash mid-write leaves the old file.
bool writeScheduleFile(const QString &path, const QString &text, QString *error);

}  // namespace vc
