/*
 * Loads interface texts from a language file and fills every gap from an English copy compiled
 * into the program. It also manages the Lang folder: it lists the languages, chooses one by
 * copying it over default.lan, and seeds the folder from the built-in files. Missing texts are
 * found by comparing key names against the English list without regard to case.
 */
#include "settings/interface_texts.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSet>

#include "settings/stored_file.h"
#include "settings/text_encoding.h"

// The shipped language files are compiled into the core library; a static library has to
// register its resources by hand.
static void initShippedLanguages() { Q_INIT_RESOURCE(lang); }

namespace vc {

const ValueList &InterfaceTexts::builtInEnglish() {
    // Built once, on first use. If the resource cannot be opened, the list stays empty and no
    // fallback texts are ever added.
    static const ValueList english = [] {
        initShippedLanguages();
        QFile file(QStringLiteral(":/lang/default.lan"));
        ValueList list;
        list.clear();
        if (file.open(QIODevice::ReadOnly)) list.setText(decodeStoredText(file.readAll()));
        return list;
    }();
    return english;
}

bool InterfaceTexts::load(const QString &path) {
    values.clear();
    loadProblem_.clear();
    missingKeys_.clear();
    const StoredFile file = readStoredFile(path, kLanguageFileMaxBytes);
    const QString text = decodeStoredText(file.bytes);
    const QString problem =
        !file.exists ? QStringLiteral("no such file") : !file.readable() ? file.problem : settingsTextProblem(text);
    if (problem.isEmpty()) values.setText(text);

    // When there is a problem, values is empty here, so every English text is appended and
    // missingKeys_ lists all of them.
    QSet<QString> present;
    for (const QString &line : values.lines()) present.insert(ValueList::nameOf(line).toLower());
    QStringList fallback;
    for (const QString &line : builtInEnglish().lines()) {
        const QString key = ValueList::nameOf(line);
        // Keys are compared lower-cased. Marking each added key keeps a key repeated in the
        // English file from being appended twice.
        if (key.isEmpty() || present.contains(key.toLower())) continue;
        present.insert(key.toLower());
        missingKeys_.append(key);
        fallback.append(line);
    }
    if (!fallback.isEmpty()) values.setText(values.text() + fallback.join(QStringLiteral("\r\n")));

    if (!problem.isEmpty()) {
        loadProblem_ = problem;
    } else if (!missingKeys_.isEmpty()) {
        constexpr int kNamed = 5;  // a file missing hundreds of texts gives a line of a few
        // With 7 missing keys this gives "7 texts missing: " followed by five names, then " and 2
        // more".
        loadProblem_ = QStringLiteral("%1 texts missing: %2").arg(missingKeys_.size()).arg(missingKeys_.mid(0, kNamed).join(QStringLiteral(", ")));
        if (missingKeys_.size() > kNamed) loadProblem_ += QStringLiteral(" and %1 more").arg(missingKeys_.size() - kNamed);
    }
    return problem.isEmpty();
}

QStringList InterfaceTexts::languageChoices(const QString &langFolder) {
    QStringList out;
    QDirIterator it(langFolder, {QStringLiteral("*.lan")}, QDir::Files | QDir::Hidden | QDir::System);
    while (it.hasNext()) {
        const QString name = QFileInfo(it.next()).fileName();
        if (name.toUpper() == QLatin1String("DEFAULT.LAN")) continue;
        // Drops the four-character ".lan" suffix, so "German.lan" is listed as "German".
        out.append(name.left(name.size() - 4));
    }
    return out;
}

void InterfaceTexts::chooseLanguage(const QString &langFolder, const QString &language) {
    const QString chosen = QDir(langFolder).filePath(language + QStringLiteral(".lan"));
    if (language.isEmpty() || !QFile::exists(chosen)) return;
    const QString active = QDir(langFolder).filePath(QStringLiteral("default.lan"));
    // QFile::copy does not overwrite an existing file, so the old default.lan is removed first.
    QFile::remove(active);
    QFile::copy(chosen, active);
}

void InterfaceTexts::seedLanguageFolder(const QString &langFolder) {
    // An existing folder is left untouched, even if it lacks some of the shipped files.
    if (QDir(langFolder).exists()) return;
    initShippedLanguages();
    QDir().mkpath(langFolder);
    const QDir shipped(QStringLiteral(":/lang"));
    for (const QString &name : shipped.entryList(QDir::Files)) {
        const QString target = QDir(langFolder).filePath(name);
        // Gives the owner write access to each copy so the copies can be replaced later.
        if (QFile::copy(shipped.filePath(name), target))
            QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                              QFileDevice::ReadGroup | QFileDevice::ReadOther);
    }
}

}  // namespace vc
