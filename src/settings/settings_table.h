#pragma once
// Every station-wide setting as one row per stored key, expanded from the declarations in
// settings_keys.def: its key, the kind of control that edits it, the page it lives on and
// its initial value. The loader fills the keys marked "at load", the configuration centre
// builds and fills its pages from it, and readers fall back to the initial value when a
// number is missing or unreadable.
#include <QString>
#include <QVector>

#include "settings/settings_keys.h"

namespace vc {

struct SettingEntry {
    QString key;
    SettingKind kind;
    SettingsPage page;
    QString initial;     // the control's initial state; for numbers also the readers' fallback
    bool filledAtLoad;   // written with `initial` at load when the stored value is empty
    const SettingDeclaration *declaration;
    int number;          // the camera or sensor of a numbered setting, else -1
};

// All keys in page order (General, Storage, Remote, Alarm, Sensor, Recording), then the
// keys the start-up and exit routines write. Numbered keys are expanded ("CB_Gcam0" ..
// "CB_Gcam15", "CB_sen0" .. "CB_sen7").
const QVector<SettingEntry> &settingsTable();
// The entry of `key` (letters compared without regard to case), or null.
const SettingEntry *findSetting(const QString &key);
// Whether a key holds a password or code: shown masked, never listed in clear.
bool isSecretSetting(const QString &key);

}  // namespace vc
