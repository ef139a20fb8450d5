#pragma once
// The command line of a headless box, where no window can set anything: the settings read
// and set one by one, checked against the settings table as the window's pages check them,
// and the web console's users. Each prints its result or a clear refusal and returns the
// process's exit code (0 done, 1 refused, 2 a wrong command line).
#include <QString>

#include "core/program_folders.h"

namespace vc {

// Every setting as KEY=VALUE lines (passwords as stars).
int listSettings(const ProgramFolders &folders);
// One setting's stored value (or its initial value when none is stored).
int printSetting(const ProgramFolders &folders, const QString &key);
// Sets KEY=VALUE in system.dat, written as the station writes it. Refused for a key that is
// not in the table, a value of the wrong kind or out of range, an unreadable system.dat, or
// while a station runs on the program folder (its settings would overwrite the change).
int setSetting(const ProgramFolders &folders, const QString &assignment);
// Adds a web console user; the password is read from the terminal twice without echo, or
// as one line from standard input when it is no terminal.
int addWebUser(const ProgramFolders &folders, const QString &name, const QString &role);
int removeWebUser(const ProgramFolders &folders, const QString &name);

}  // namespace vc
