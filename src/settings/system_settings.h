#pragma once
// The station-wide settings list `System` and its enciphered file system.dat.
#include <QString>

#include "settings/value_list.h"

namespace vc {

class SystemSettings {
public:
    // The cipher key text; VIGILCORE_SETTINGS_KEY overrides the long-standing default, so
    // every existing system.dat stays readable while an operator can choose another key.
    static QByteArray cipherKey();

    ValueList &list() { return System; }
    const ValueList &list() const { return System; }
    QString value(const QString &key) const { return System.value(key); }
    void setValue(const QString &key, const QString &v) { System.setValue(key, v); }
    bool flag(const QString &key) const { return System.value(key) == QLatin1String("True"); }

    // Reads, deciphers and replaces the list, then fills the start-up defaults. On any
    // failure returns false with `error` set; whatever was done before the failure stays.
    bool LoadSystemFile(const QString &path, QString *error = nullptr);
    // Enciphers the list and replaces the file atomically, readable by its owner only.
    bool SaveSystemFile(const QString &path, QString *error = nullptr) const;

    ValueList System;
};

}  // namespace vc
