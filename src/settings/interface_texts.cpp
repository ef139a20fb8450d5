#include "settings/interface_texts.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include "settings/text_encoding.h"

// The shipped language files are compiled into the core library; a static library has to
// register its resources by hand.
static void initShippedLanguages() { Q_INIT_RESOURCE(lang); }

namespace vc {

bool InterfaceTexts::load(const QString &path) {
    Lang.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    Lang.setText(decodeStoredText(file.readAll()));
    return true;
}

QStringList InterfaceTexts::languageChoices(const QString &langFolder) {
    QStringList out;
    QDirIterator it(langFolder, {QStringLiteral("*.lan")}, QDir::Files | QDir::Hidden | QDir::System);
    while (it.hasNext()) {
        const QString name = QFileInfo(it.next()).fileName();
        if (name.toUpper() == QLatin1String("DEFAULT.LAN")) continue;
        out.append(name.left(name.size() - 4));
    }
    return out;
}

void InterfaceTexts::chooseLanguage(const QString &langFolder, const QString &language) {
    const QString chosen = QDir(langFolder).filePath(language + QStringLiteral(".lan"));
    if (language.isEmpty() || !QFile::exists(chosen)) return;
    const QString active = QDir(langFolder).filePath(QStringLiteral("default.lan"));
    QFile::remove(active);
    QFile::copy(chosen, active);
}

void InterfaceTexts::seedLanguageFolder(const QString &langFolder) {
    if (QDir(langFolder).exists()) return;
    initShippedLanguages();
    QDir().mkpath(langFolder);
    const QDir shipped(QStringLiteral(":/lang"));
    for (const QString &name : shipped.entryList(QDir::Files)) {
        const QString target = QDir(langFolder).filePath(name);
        if (QFile::copy(shipped.filePath(name), target))
            QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                              QFileDevice::ReadGroup | QFileDevice::ReadOther);
    }
}

}  // namespace vc
