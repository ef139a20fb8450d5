#pragma once
// Where the program folder is, and why. An installed program (one that sits in a folder the
// user may not write, or in <prefix>/bin beside <prefix>/share/vigilcore/) keeps the
// station's data in the user's XDG data folder; a build tree or a portable copy keeps it
// beside the program; VIGILCORE_HOME overrides both.
#include <QString>

#include "core/program_folders.h"

namespace vc {

// What the choice depends on, read from the process by programPlaceFacts().
struct ProgramPlaceFacts {
    QString vigilcoreHome;            // VIGILCORE_HOME, empty when unset
    QString programDirectory;         // the running program's folder
    bool programDirectoryWritable = true;
    QString installedShare;           // <prefix>/share/vigilcore/ of an installed program, else empty
    QString xdgDataHome;              // XDG_DATA_HOME, empty when unset
    QString home;                     // the user's home folder
};

enum class ProgramFolderOrigin {
    Environment,       // VIGILCORE_HOME
    ProgramDirectory,  // beside the program (build tree, portable copy)
    UserData,          // the XDG data folder of an installed program
};

struct ProgramPlace {
    ProgramFolders folders;
    ProgramFolderOrigin origin = ProgramFolderOrigin::ProgramDirectory;
    QString sharedFiles;  // the folder the program folder is seeded from; empty: none
};

ProgramPlace chooseProgramPlace(const ProgramPlaceFacts &facts);
ProgramPlaceFacts programPlaceFacts();

// The shared files folder of an installed program in `programDirectory`: <prefix>/share/
// vigilcore/ when the program is in <prefix>/bin and that folder exists, else empty.
QString installedShareOf(const QString &programDirectory);

// A few words on how the folder was chosen, for --check.
QString originText(ProgramFolderOrigin origin);

// Copies each shared file the program folder lacks: the language files into Lang/, the
// voice alerts and the floor map into Profile/. A file that is there (the operator's own,
// or the language chosen as default.lan) is never replaced. Returns the files copied.
int seedProgramFolder(const ProgramFolders &folders, const QString &sharedFiles);

}  // namespace vc
