/*
 * Holds the station-wide list and moves it to and from system.dat, which stores DES cipher text as
 * hexadecimal digits. Loading reads the file with a size limit, checks the hex, deciphers it with
 * cipherKey, decodes the text and checks that it is settings text. Only a full pass replaces the
 * list and then fills the start-up defaults. Saving enciphers the list's UTF-8 text and writes it
 * through QSaveFile, unless refuseSaves was called first. Typed number reads go through numberOf,
 * which falls back to the declared initial value and clamps to the declared range.
 */
#include "settings/system_settings.h"

#include <QFile>
#include <QSaveFile>
#include <algorithm>
#include <cctype>

#include "settings/des_cipher.h"
#include "settings/settings_table.h"
#include "settings/stored_file.h"
#include "settings/text_encoding.h"

namespace vc {
namespace {

// A key stored with a value keeps it; a missing or empty one gets the table's initial text.
void fillStartupDefaults(ValueList &list) {
    for (const SettingEntry &entry : settingsTable())
        if (entry.filledAtLoad && list.value(entry.key).isEmpty()) list.setValue(entry.key, entry.initial);
}

}  // namespace

QByteArray SystemSettings::cipherKey() {
    // Read at every encipher and decipher. An empty variable counts as unset.
    const QByteArray key = qgetenv("VIGILCORE_SETTINGS_KEY");
    return key.isEmpty() ? QByteArrayLiteral("Qorvathin") : key;
}

int SystemSettings::number(const QString &key) const {
    // A table key gets its declared range and initial value; any other key gives its stored whole
    // number, or 0.
    const SettingEntry *entry = findSetting(key);
    if (entry) return numberOf(*entry->declaration, entry->number);
    bool ok = false;
    const int stored = values.value(key).trimmed().toInt(&ok);
    return ok ? stored : 0;
}

// With a declared range of 1..60 and an initial value of 5, a stored " 90" gives 60, and "abc" or
// nothing gives 5.
int SystemSettings::numberOf(const SettingDeclaration &declaration, int number) const {
    bool ok = false;
    const int stored = values.value(settingKeyName(declaration, number)).trimmed().toInt(&ok);
    if (!ok) return settingInitialText(declaration, number).toInt();
    return std::clamp(stored, declaration.minimum, declaration.maximum);
}

QString SystemSettings::readSystemText(const QString &path, QString *problem) {
    const auto fail = [problem](const QString &why) {
        if (problem) *problem = why;
        return QString();
    };
    const StoredFile file = readStoredFile(path, kSettingsFileMaxBytes);
    if (!file.exists) return fail(QStringLiteral("no such file"));
    if (!file.problem.isEmpty()) return fail(file.problem);
    // Trimming first lets a trailing line break pass the checks below.
    const QByteArray hex = file.bytes.trimmed();
    if (hex.isEmpty()) return fail(QStringLiteral("empty"));
    for (qsizetype i = 0; i < hex.size(); ++i)
        if (!std::isxdigit(static_cast<unsigned char>(hex[i])))
            return fail(QStringLiteral("not hexadecimal text (byte %1)").arg(i + 1));
    // Whole DES blocks are 16 hex digits: anything else is a file cut short.
    if (hex.size() % 16 != 0)
        return fail(QStringLiteral("cut short: %1 hex digits, not whole cipher blocks").arg(hex.size()));
    DesCipher des;
    // Bytes that are not valid UTF-8 still decode as Latin-1, so a wrong key yields a string. The
    // check below is what rejects it.
    const QString text = decodeStoredText(des.decryptHex(hex, cipherKey()));
    // Without a checksum a wrong key shows as bytes that are no text: random bytes hold a
    // control character within a few dozen, a settings text never does.
    const QString wrongKey =
        QStringLiteral("cannot be deciphered with this station's key (VIGILCORE_SETTINGS_KEY), or damaged");
    if (!settingsTextProblem(text).isEmpty()) return fail(wrongKey);
    return text;
}

bool SystemSettings::loadFile(const QString &path, QString *error) {
    QString problem;
    const QString text = readSystemText(path, &problem);
    if (!problem.isEmpty()) {
        if (error) *error = problem;
        return false;
    }
    // setText replaces every line, so keys absent from the file leave the list before the defaults
    // are filled.
    values.setText(text);
    fillStartupDefaults(values);
    return true;
}

bool SystemSettings::saveFile(const QString &path, QString *error) const {
    // Checked before anything is enciphered, so a refused list never touches the file.
    if (!saveRefusal_.isEmpty()) {
        if (error) *error = saveRefusal_;
        return false;
    }
    return saveSystemText(path, values.text(), error);
}

// Static and using only its arguments and cipherKey, so no SystemSettings object is needed.
bool SystemSettings::saveSystemText(const QString &path, const QString &text, QString *error) {
    QByteArray hex;
    try {
        DesCipher des;
        hex = des.encryptHex(text.toUtf8(), cipherKey());  // stored as UTF-8
    } catch (const std::exception &e) {
        // Any exception from the cipher becomes the error text, and nothing is written.
        if (error) *error = QString::fromUtf8(e.what());
        return false;
    }
    // Temporary file then rename: a crash mid-save never leaves half a settings file.
    QSaveFile file(path);
    // Owner-only permissions are set before the commit. A failed write or commit leaves the old
    // file unchanged.
    if (!file.open(QIODevice::WriteOnly) ||
        !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        file.write(hex) != hex.size() || !file.commit()) {
        if (error) *error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

}  // namespace vc
