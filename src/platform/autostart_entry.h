#pragma once
// Starting the station with the desktop session: an XDG autostart entry
// ($XDG_CONFIG_HOME/autostart/vigilcore.desktop, ~/.config when unset) that runs the
// program by its absolute path. Failures are silent: the setting is a convenience, and a
// desktop without autostart support simply ignores the entry.
#include <QString>

namespace vc {

// The entry's path for the current environment.
QString autostartEntryPath();
// Writes the entry for `programPath` when `on`, removes it otherwise.
void applyAutostart(bool on, const QString &programPath);

}  // namespace vc
