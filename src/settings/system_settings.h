#pragma once
// The station-wide settings list `System` and its enciphered file system.dat.
#include <QString>

#include "settings/settings_keys.h"
#include "settings/value_list.h"

namespace vc {

class SystemSettings {
public:
    // The cipher key text: VIGILCORE_SETTINGS_KEY, else the default key every station's
    // system.dat is written with.
    static QByteArray cipherKey();

    // Typed access through the declarations of settings_keys.h. A flag reads true only
    // for "True"; a number or choice index reads the stored digits clamped to the
    // declared range, and its initial value when missing or unreadable; text reads as
    // stored. set() writes what the pages write ("True"/"False", decimal digits).
    bool get(FlagKey key) const { return flag(key.name()); }
    QString get(TextKey key) const { return values.value(key.name()); }
    int get(NumberKey key) const { return numberOf(*key.declaration, key.number); }
    int get(IndexKey key) const { return numberOf(*key.declaration, key.number); }
    void set(FlagKey key, bool on) { setText(key, on ? QStringLiteral("True") : QStringLiteral("False")); }
    void set(TextKey key, const QString &text) { setText(key, text); }
    void set(NumberKey key, int n) { setText(key, QString::number(n)); }
    void set(IndexKey key, int n) { setText(key, QString::number(n)); }
    // The stored text of any setting, unread: for readers that tell an empty box from a
    // value or read a kind of their own (a decimal fraction).
    template <SettingKind Kind>
    QString text(SettingKey<Kind> key) const { return values.value(key.name()); }
    template <SettingKind Kind>
    void setText(SettingKey<Kind> key, const QString &text) { values.setValue(key.name(), text); }

    ValueList &list() { return values; }
    const ValueList &list() const { return values; }
    // Access by the key's text: for the pages' binding, which works by object name.
    QString value(const QString &key) const { return values.value(key); }
    void setValue(const QString &key, const QString &v) { values.setValue(key, v); }
    bool flag(const QString &key) const { return values.value(key) == QLatin1String("True"); }
    // A whole number; a missing or unreadable value gives the key's initial value from the
    // settings table (0 for keys without one), never a surprise zero from a typo.
    int number(const QString &key) const;
    // A stored number of a declared setting: see get().
    int numberOf(const SettingDeclaration &declaration, int number) const;

    // Reads, deciphers and replaces the list, then fills the start-up defaults. A missing
    // file, or one this station cannot read (see readSystemText), returns false with `error`
    // set to what was wrong and leaves the list as it was.
    bool loadFile(const QString &path, QString *error = nullptr);
    // The list's text of a system.dat, or empty with `problem` set: it cannot be opened, is
    // larger than any settings file, empty, not hexadecimal, cut short inside a cipher
    // block, or deciphers to no settings text (another key, or damage). Trailing white
    // space (a line break an editor added) is no damage.
    static QString readSystemText(const QString &path, QString *problem);
    // Enciphers the list and replaces the file atomically, readable by its owner only.
    // Refused while refuseSaves holds.
    bool saveFile(const QString &path, QString *error = nullptr) const;
    // The file on disk could not be read and could not be moved aside: from now on every
    // save of this list fails with `why`, so that file is never overwritten.
    void refuseSaves(const QString &why) { saveRefusal_ = why; }
    const QString &saveRefusal() const { return saveRefusal_; }
    // The same for a list's text taken earlier: any thread may write it.
    static bool saveSystemText(const QString &path, const QString &text, QString *error = nullptr);

    ValueList values;

private:
    QString saveRefusal_;
};

}  // namespace vc
