#pragma once
// What every subsystem of a running station shares: its folders, the settings `System`,
// the interface texts `Lang`, the event log and the log folder chosen at start. Subsystems
// hold a reference to it; none of them holds a pointer back to its caller.
#include <QString>

#include "app/program_folders.h"
#include "eventlog/event_log.h"
#include "settings/interface_texts.h"
#include "settings/system_settings.h"

namespace vc {

struct StationContext {
    ProgramFolders folders;
    SystemSettings settings;
    InterfaceTexts texts;
    EventLog log;
    QString logFolder;  // the managed storage folder, ending with "/"
    QString dayMark;    // "yyMMdd" of the last day change seen

    // Shorthands every subsystem uses.
    void Log(const QString &text, int grade) { log.Log(text, grade); }
    QString msg(const QString &key) const { return texts.msg(key); }
    QString setting(const QString &key) const { return settings.value(key); }
    bool flag(const QString &key) const { return settings.flag(key); }
};

}  // namespace vc
