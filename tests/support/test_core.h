#pragma once
// The seams a subsystem is built on, owned in one place, for tests that build a subsystem
// without a whole station.
#include "core/log_folder.h"
#include "core/program_folders.h"
#include "eventlog/event_log.h"
#include "settings/interface_texts.h"
#include "settings/system_settings.h"

namespace vc::testing {

struct TestCore {
    ProgramFolders folders;
    SystemSettings settings;
    InterfaceTexts texts;
    EventLog log;
    LogFolder logFolder;

    QString msg(const QString &key) const { return texts.msg(key); }
    QString setting(const QString &key) const { return settings.value(key); }
    bool flag(const QString &key) const { return settings.flag(key); }
};

}  // namespace vc::testing
