#include "settings/system_settings.h"

#include <QFile>
#include <QSaveFile>

#include "settings/des_cipher.h"
#include "settings/settings_table.h"
#include "settings/text_encoding.h"

namespace vc {
namespace {

void fillStartupDefaults(ValueList &list) {
    for (const SettingEntry &entry : settingsTable())
        if (entry.filledAtLoad && list.value(entry.key).isEmpty()) list.setValue(entry.key, entry.initial);
}

}  // namespace

QByteArray SystemSettings::cipherKey() {
    const QByteArray key = qgetenv("VIGILCORE_SETTINGS_KEY");
    return key.isEmpty() ? QByteArrayLiteral("Qorvathin") : key;
}

int SystemSettings::number(const QString &key) const {
    bool ok = false;
    const int stored = System.value(key).trimmed().toInt(&ok);
    if (ok) return stored;
    const SettingEntry *entry = findSetting(key);
    return entry ? entry->initial.toInt() : 0;
}

bool SystemSettings::LoadSystemFile(const QString &path, QString *error) {
    try {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw CipherError(QStringLiteral("%1: %2").arg(path, file.errorString()).toStdString());
        const QByteArray hex = file.readAll();
        DesCipher des;
        System.setText(decodeStoredText(des.DecryStrHex(hex, cipherKey())));
        fillStartupDefaults(System);
        return true;
    } catch (const std::exception &e) {
        if (error) *error = QString::fromUtf8(e.what());
        return false;
    }
}

bool SystemSettings::SaveSystemFile(const QString &path, QString *error) const {
    return saveSystemText(path, System.text(), error);
}

bool SystemSettings::saveSystemText(const QString &path, const QString &text, QString *error) {
    QByteArray hex;
    try {
        DesCipher des;
        hex = des.EncryStrHex(text.toUtf8(), cipherKey());  // stored as UTF-8
    } catch (const std::exception &e) {
        if (error) *error = QString::fromUtf8(e.what());
        return false;
    }
    // Temporary file then rename: a crash mid-save never leaves half a settings file.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        file.write(hex) != hex.size() || !file.commit()) {
        if (error) *error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

}  // namespace vc
