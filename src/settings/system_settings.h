#pragma once
// The station-wide settings list `System` and its enciphered file system.dat.
#include <QString>

#include "settings/value_list.h"

namespace vc {

class SystemSettings {
public:
    // The cipher key text: VIGILCORE_SETTINGS_KEY, else the default key every station's
    // system.dat is written with.
    static QByteArray cipherKey();

    ValueList &list() { return System; }
    const ValueList &list() const { return System; }
    QString value(const QString &key) const { return System.value(key); }
    void setValue(const QString &key, const QString &v) { System.setValue(key, v); }
    bool flag(const QString &key) const { return System.value(key) == QLatin1String("True"); }
    // A whole number; a missing or unreadable value gives the key's initial value from the
    // settings table (0 for keys without one), never a surprise zero from a typo.
    int number(const QString &key) const;

    // Reads, deciphers and replaces the list, then fills the start-up defaults. On any
    // failure returns false with `error` set; whatever was done before the failure stays.
    bool LoadSystemFile(const QString &path, QString *error = nullptr);
    // Enciphers the list and replaces the file atomically, readable by its owner only.
    bool SaveSystemFile(const QString &path, QString *error = nullptr) const;
    // The same for a list's text taken earlier: any thread may write it.
    static bool saveSystemText(const QString &path, const QString &text, QString *error = nullptr);

    ValueList System;
};

}  // namespace vc
