/*
 * Checks a setting's text against its table entry. On success it writes the form to store into
 * *normalised. Otherwise it returns the message to show to whoever gave the value. Every accepted
 * branch writes through normalised, so callers must pass a non-null pointer.
 */
#include "settings/settings_value_check.h"

#include "settings/settings_table.h"

namespace vc {

QString settingValueProblem(const QString &key, const QString &value, QString *normalised) {
    const SettingEntry *entry = findSetting(key);
    // The message quotes the key as given, even though the lookup ignores letter case.
    if (!entry) return QStringLiteral("there is no setting %1 (--list-settings lists them)").arg(key);
    const QString v = value.trimmed();
    switch (entry->kind) {
    case SettingKind::Flag: {
        // Blanks and case are ignored, so " Yes " and "ON" both store "True", the only text a flag
        // reads as true.
        const QString lower = v.toLower();
        if (lower == QLatin1String("true") || lower == QLatin1String("1") || lower == QLatin1String("on") ||
            lower == QLatin1String("yes")) {
            *normalised = QStringLiteral("True");
            return {};
        }
        if (lower == QLatin1String("false") || lower == QLatin1String("0") || lower == QLatin1String("off") ||
            lower == QLatin1String("no")) {
            *normalised = QStringLiteral("False");
            return {};
        }
        return QStringLiteral("%1 is a switch: True or False, not \"%2\"").arg(entry->key, value);
    }
    case SettingKind::Number:
    case SettingKind::Index: {
        const int low = entry->declaration->minimum, high = entry->declaration->maximum;
        // Only a Number whose entry has an empty initial value may be stored empty. An Index, or a
        // Number with an initial value, must be an in-range number.
        if (v.isEmpty() && entry->kind == SettingKind::Number && entry->initial.isEmpty()) {
            normalised->clear();  // a box the window may leave empty
            return {};
        }
        bool ok = false;
        // With range 0..99 the input " 07 " stores "7", while "-1" and "100" are refused.
        const int n = v.toInt(&ok);
        if (!ok || n < low || n > high)
            return QStringLiteral("%1 is a whole number from %2 to %3, not \"%4\"").arg(entry->key).arg(low).arg(high).arg(value);
        *normalised = QString::number(n);
        return {};
    }
    case SettingKind::Text:
        // Text is checked and stored untrimmed, so blanks at either end are kept. A tab counts as
        // a control character here.
        for (const QChar c : value)
            if (c.unicode() < 0x20 || c.unicode() == 0x7f)
                return QStringLiteral("%1 is one line of text without control characters").arg(entry->key);
        *normalised = value;
        return {};
    }
    // Reached only for a kind the switch does not handle.
    return QStringLiteral("%1 cannot be set").arg(entry->key);
}

}  // namespace vc
