#include "settings/system_settings.h"

#include <QFile>
#include <QSaveFile>

#include "settings/des_cipher.h"
#include "settings/text_encoding.h"

namespace vc {
namespace {

void fillStartupDefaults(ValueList &list) {
    auto fill = [&list](const QString &key, const QString &v) {
        if (list.value(key).isEmpty()) list.setValue(key, v);
    };
    fill(QStringLiteral("E_email_size"), QStringLiteral("5000"));
    fill(QStringLiteral("E_ftp_size"), QStringLiteral("5000"));
    for (int s = 0; s < 8; ++s) fill(QStringLiteral("CBox_SenCam%1").arg(s), QStringLiteral("-1"));
    fill(QStringLiteral("E_split_size"), QStringLiteral("2"));
    fill(QStringLiteral("RB_rec_default"), QStringLiteral("True"));
    fill(QStringLiteral("RB_rec_advanced"), QStringLiteral("False"));
}

}  // namespace

QByteArray SystemSettings::cipherKey() {
    const QByteArray key = qgetenv("VIGILCORE_SETTINGS_KEY");
    return key.isEmpty() ? QByteArrayLiteral("Qorvathin") : key;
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
    QByteArray hex;
    try {
        DesCipher des;
        hex = des.EncryStrHex(System.text().toUtf8(), cipherKey());  // stored as UTF-8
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
