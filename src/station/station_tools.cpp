/*
 * Implements the headless command-line tools that read or change system.dat and the web console's
 * accounts without starting a station. Each tool prints its result on stdout and returns 0, or
 * prints a reason on stderr through refuse and returns 1. Reading goes through loadSettings, which
 * treats a missing file as the table's initial values. Of the five tools, only setSetting takes
 * the instance lock, and it loads, changes and saves the whole file while holding it.
 */
#include "station/station_tools.h"

#include <QDir>
#include <QFileInfo>
#include <cstdio>

#include "platform/file_modes.h"
#include "platform/instance_lock.h"
#include "platform/terminal_password.h"
#include "settings/settings_table.h"
#include "settings/settings_value_check.h"
#include "settings/system_settings.h"
#include "web/account_store.h"

namespace vc {
namespace {

void say(FILE *to, const QString &text) {
    std::fprintf(to, "%s\n", text.toLocal8Bit().constData());
}

// Every refusal carries the same program prefix and gives exit code 1.
int refuse(const QString &why) {
    say(stderr, QStringLiteral("vigilcore-headless: ") + why);
    return 1;
}

// system.dat as the station would load it; false (and why) when it cannot be read.
bool loadSettings(const ProgramFolders &folders, SystemSettings &settings, QString *problem) {
    const QString file = folders.systemFile();
    // The settings object is left as constructed, and storedOrInitial then falls back to the table
    // for every key.
    if (!QFileInfo::exists(file)) return true;  // a first start: the table's initial values
    return settings.loadFile(file, problem);
}

// A key absent from the file shows the table's initial value, so listing and getting print what a
// station would start with.
QString storedOrInitial(const SystemSettings &settings, const SettingEntry &entry) {
    return settings.values.contains(entry.key) ? settings.value(entry.key) : entry.initial;
}

}  // namespace

int listSettings(const ProgramFolders &folders) {
    SystemSettings settings;
    QString problem;
    if (!loadSettings(folders, settings, &problem)) return refuse(folders.systemFile() + QStringLiteral(": ") + problem);
    for (const SettingEntry &entry : settingsTable()) {
        QString value = storedOrInitial(settings, entry);
        // A secret is masked only when it holds something, so an empty secret still prints as
        // empty and shows that it is unset.
        if (isSecretSetting(entry.key) && !value.isEmpty()) value = QStringLiteral("********");
        say(stdout, entry.key + u'=' + value);
    }
    return 0;
}

int printSetting(const ProgramFolders &folders, const QString &key) {
    // The key is looked up before the file is read, so an unknown key is refused even when
    // system.dat is unreadable.
    const SettingEntry *entry = findSetting(key);
    if (!entry) return refuse(QStringLiteral("there is no setting %1 (--list-settings lists them)").arg(key));
    SystemSettings settings;
    QString problem;
    if (!loadSettings(folders, settings, &problem)) return refuse(folders.systemFile() + QStringLiteral(": ") + problem);
    say(stdout, storedOrInitial(settings, *entry));
    return 0;
}

int setSetting(const ProgramFolders &folders, const QString &assignment) {
    const int equals = int(assignment.indexOf(u'='));
    // Refuses both a missing '=' (-1) and an empty key (a leading '=', 0). Only the first '='
    // splits, so "A=b=c" gives key A and value "b=c".
    if (equals <= 0) return refuse(QStringLiteral("--set takes KEY=VALUE, not \"%1\"").arg(assignment));
    const QString key = assignment.left(equals).trimmed();
    QString value;
    // On success, settingValueProblem writes into `value` the form that is stored.
    if (const QString problem = settingValueProblem(key, assignment.mid(equals + 1), &value); !problem.isEmpty())
        return refuse(problem);
    keepNewFilesPrivate();
    QDir().mkpath(folders.profile());
    // The lock is held while the file is written, so no station starts half-way through.
    InstanceLock lock(folders.program);
    // The lock is released when `lock` leaves scope, on every return below.
    if (!lock.acquire())
        return refuse(QStringLiteral("a station is running on %1; its settings would overwrite this change. Stop it "
                                     "first, or change the setting in its window or web console.")
                          .arg(folders.program));
    SystemSettings settings;
    QString problem;
    if (!loadSettings(folders, settings, &problem))
        return refuse(folders.systemFile() + QStringLiteral(" cannot be read, so it is left as it is: ") + problem);
    // The table's spelling of the key is stored and printed, not the spelling typed.
    const QString canonical = findSetting(key)->key;
    settings.setValue(canonical, value);
    // The whole loaded file is saved back, so every other setting keeps its value.
    if (!settings.saveFile(folders.systemFile(), &problem)) return refuse(problem);
    say(stdout, canonical + u'=' + (isSecretSetting(canonical) && !value.isEmpty() ? QStringLiteral("********") : value));
    return 0;
}

int addWebUser(const ProgramFolders &folders, const QString &name, const QString &role) {
    if (const QString p = AccountStore::nameProblem(name); !p.isEmpty()) return refuse(p);
    const WebRole r = webRoleFromName(role);
    if (r == WebRole::None) return refuse(QStringLiteral("--role is admin or viewer, not \"%1\"").arg(role));
    std::optional<QString> password;
    // On a terminal the password is read twice and both must match. From a pipe one line is read
    // with no prompt, so a script can pass it.
    if (stdinIsTerminal()) {
        password = readSecretLine(QStringLiteral("Password for %1: ").arg(name));
        const std::optional<QString> again = readSecretLine(QStringLiteral("The same password again: "));
        // A failed read of either line is refused with the same message as a mismatch.
        if (!password || !again || *password != *again) return refuse(QStringLiteral("the two passwords differ; nothing changed"));
    } else {
        password = readSecretLine(QString());
        if (!password) return refuse(QStringLiteral("no password on standard input; nothing changed"));
    }
    keepNewFilesPrivate();
    QDir().mkpath(folders.profile());
    AccountStore accounts(folders.profile());
    // Any problem the store reports is passed on unchanged as the refusal.
    if (const QString problem = accounts.add(name, r, *password); !problem.isEmpty()) return refuse(problem);
    say(stdout, QStringLiteral("%1 may log in to the web console as %2.").arg(name, webRoleName(r)));
    return 0;
}

int removeWebUser(const ProgramFolders &folders, const QString &name) {
    // Unlike addWebUser, this makes no folder and sets no file modes before using the store.
    AccountStore accounts(folders.profile());
    if (const QString problem = accounts.remove(name); !problem.isEmpty()) return refuse(problem);
    say(stdout, QStringLiteral("%1 can no longer log in to the web console.").arg(name));
    return 0;
}

}  // namespace vc
