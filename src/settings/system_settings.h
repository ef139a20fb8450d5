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

    // Reads, deciphers and replaces the list, then fills the start-up defaults. A missing
    // file, or one this station cannot read (see readSystemText), returns false with `error`
    // set to what was wrong and leaves the list as it was.
    bool LoadSystemFile(const QString &path, QString *error = nullptr);
    // The list's text of a system.dat, or empty with `problem` set: it cannot be opened, is
    // larger than any settings file, empty, not hexadecimal, cut short inside a cipher
    // block, or deciphers to no settings text (another key, or damage). Trailing white
    // space (a line break an editor added) is no damage.
    static QString readSystemText(const QString &path, QString *problem);
    // Enciphers the list and replaces the file atomically, readable by its owner only.
    // Refused while refuseSaves holds.
    bool SaveSystemFile(const QString &path, QString *error = nullptr) const;
    // The file on disk could not be read and could not be moved aside: from now on every
    // save of this list fails with `why`, so that file is never overwritten.
    void refuseSaves(const QString &why) { saveRefusal_ = why; }
    const QString &saveRefusal() const { return saveRefusal_; }
    // The same for a list's text taken earlier: any thread may write it.
    static bool saveSystemText(const QString &path, const QString &text, QString *error = nullptr);

    ValueList System;

private:
    QString saveRefusal_;
};

}  // namespace vc
