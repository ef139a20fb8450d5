/*
 * Expands the declarations of settings_keys.def into one table of concrete keys, built on first
 * use, with one entry per key and number. It answers lookups by key text without regard to case,
 * and tells whether a key holds a secret.
 */
#include "settings/settings_table.h"

#include <QHash>
#include <QStringList>

namespace vc {
namespace {

// The declarations in the order of settings_keys.def.
const SettingDeclaration *const kDeclarations[] = {
#define VC_SETTING(name, kind, key, page, initial, minimum, maximum, count, atLoad) &keys::declarations::name,
#include "settings/settings_keys.def"
#undef VC_SETTING
};

SettingEntry entryOf(const SettingDeclaration &d, int number) {
    return SettingEntry{settingKeyName(d, number), d.kind, d.page, settingInitialText(d, number), d.filledAtLoad, &d, number};
}

QVector<SettingEntry> buildTable() {
    QVector<SettingEntry> t;
    const int n = int(std::size(kDeclarations));
    for (int i = 0; i < n;) {
        const int count = kDeclarations[i]->count;
        if (count == 1) {
            t.append(entryOf(*kDeclarations[i++], -1));
            continue;
        }
        // Neighbouring numbered declarations of one count are laid out number by number.
        int end = i;
        while (end < n && kDeclarations[end]->count == count) ++end;
        // For two neighbouring declarations A and B of count 8, the entries run A0, B0, A1, B1 and
        // so on up to A7, B7.
        for (int number = 0; number < count; ++number)
            for (int k = i; k < end; ++k) t.append(entryOf(*kDeclarations[k], number));
        i = end;
    }
    return t;
}

}  // namespace

QString settingKeyName(const SettingDeclaration &declaration, int number) {
    const QString pattern = QString::fromLatin1(declaration.pattern);
    // The number fills "%1": the pattern "CB_Gcam%1" with 3 gives "CB_Gcam3".
    return number < 0 ? pattern : pattern.arg(number);
}

QString settingInitialText(const SettingDeclaration &declaration, int number) {
    const QString initial = QString::fromUtf8(declaration.initial);
    if (number < 0 || !initial.contains(u'|')) return initial;
    // A number past the last "|" part gives an empty text: "a|b" with 2 gives "".
    return initial.split(u'|').value(number);
}

void checkSettingNumber(const SettingDeclaration &declaration, int number) {
    // Q_ASSERT_X is compiled out when QT_NO_DEBUG is defined, which is why both parameters are
    // marked unused.
    Q_ASSERT_X(number >= 0 && number < declaration.count, declaration.pattern, "number out of range");
    Q_UNUSED(declaration);
    Q_UNUSED(number);
}

const QVector<SettingEntry> &settingsTable() {
    static const QVector<SettingEntry> table = buildTable();
    return table;
}

const SettingEntry *findSetting(const QString &key) {
    // Built once from the table. If two keys differ only in case, the later entry's index wins.
    static const QHash<QString, int> byKey = [] {
        QHash<QString, int> h;
        const auto &t = settingsTable();
        for (int i = 0; i < t.size(); ++i) h.insert(t[i].key.toLower(), i);
        return h;
    }();
    const auto it = byKey.constFind(key.toLower());
    return it == byKey.cend() ? nullptr : &settingsTable()[*it];
}

bool isSecretSetting(const QString &key) {
    const SettingEntry *entry = findSetting(key);
    // Unknown keys skip this test and are judged by their name alone.
    if (entry && entry->kind != SettingKind::Text) return false;  // a switch or a number is no secret
    return key.endsWith(QLatin1String("_pass")) || key == keys::Password.name() || key == keys::PasswordRepeated.name() ||
           key == keys::CommandAuthCode.name();
}

}  // namespace vc
