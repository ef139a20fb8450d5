#pragma once
// A file the station could not read is never overwritten: before anything is written in its
// place it is moved aside, unchanged, as "<name>.unreadable-<yyyyMMdd-hhmmss>" beside
// itself, so an operator's settings from another installation, or a file a crash cut short,
// can still be looked at or mended by hand. The station goes on without it.
#include <QString>

namespace vc {

class InterfaceTexts;

struct KeptAside {
    QString keptAs;  // the new path; empty when the file could not be moved
    QString error;   // why it could not be moved
};

// Renames `path` to its ".unreadable-" name (with "-2", "-3"... when that is taken). The
// date is the station clock's. Blocks on the file system: start-up or a worker.
KeptAside keepUnreadableFile(const QString &path);

// The one log line for such a file: `lead` (a language text), the path, what was wrong and
// where the file went, or why it stays where it is.
QString unreadableFileLine(const InterfaceTexts &texts, const QString &lead, const QString &path,
                           const QString &problem, const KeptAside &kept);

}  // namespace vc
