#pragma once
// The interface texts `Lang`: captions, hints and message texts from Lang/default.lan.
#include <QString>
#include <QStringList>

#include "settings/value_list.h"

namespace vc {

class InterfaceTexts {
public:
    // Loads a language file; false (and `Lang` left empty) when it cannot be read.
    bool load(const QString &path);
    // The text of a message key; empty when the key is missing. Never fails.
    QString msg(const QString &key) const { return Lang.value(key); }


    // `CB_langDropDown`: the languages in Lang/, file-system order, default.lan left out.
    static QStringList languageChoices(const QString &langFolder);
    // `CB_langChange`: makes default.lan a copy of the chosen language. Nothing happens
    // when the chosen file does not exist. Takes effect at the next start.
    static void chooseLanguage(const QString &langFolder, const QString &language);
    // Copies the language files shipped inside the program into Lang/ when it is missing.
    static void seedLanguageFolder(const QString &langFolder);

    ValueList Lang;
};

}  // namespace vc
