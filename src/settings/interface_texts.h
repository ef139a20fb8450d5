#pragma once
// The interface texts `Lang`: captions, hints and message texts from Lang/default.lan.
#include <QString>
#include <QStringList>

#include "settings/value_list.h"

namespace vc {

class InterfaceTexts {
public:
    // Loads a language file. Every text it lacks is taken from the built-in English file
    // (the shipped default.lan compiled into the program), so no line or caption is ever
    // left without words; a file that cannot be read (not to be opened, larger than 1 MiB,
    // binary data, no "name=value" line) gives the English texts alone and returns false.
    // loadProblem() then says what was wrong or missing.
    bool load(const QString &path);
    // Why the last load took texts from English: the file's problem, or which texts it
    // lacks ("3 texts missing: log_a, log_b, log_c"); empty when it had every text.
    const QString &loadProblem() const { return loadProblem_; }
    // The texts the last loaded file lacked, in the English file's order.
    const QStringList &missingKeys() const { return missingKeys_; }
    // The built-in English texts.
    static const ValueList &builtInEnglish();
    // The text of a message key; empty when the key is missing. Never fails.
    QString msg(const QString &key) const { return values.value(key); }


    // `listLanguages`: the languages in Lang/, file-system order, default.lan left out.
    static QStringList languageChoices(const QString &langFolder);
    // `languageChosen`: makes default.lan a copy of the chosen language. Nothing happens
    // when the chosen file does not exist. Takes effect at the next start.
    static void chooseLanguage(const QString &langFolder, const QString &language);
    // Copies the language files shipped inside the program into Lang/ when it is missing.
    static void seedLanguageFolder(const QString &langFolder);

    ValueList values;

private:
    QString loadProblem_;
    QStringList missingKeys_;
};

}  // namespace vc
