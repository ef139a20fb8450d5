/*
 * Replaces any Qt translator installed by an earlier call, then makes the locale named by
 * `lang_locale` the default and installs Qt's "qtbase" translation for it. An empty name sets the
 * system locale as the default and installs none.
 */
#include "ui/qt_language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "settings/value_list.h"

namespace vc {

QString applyLanguageToQt(const ValueList &lang) {
    // One translator for the whole program: a second start-up (tests) replaces it.
    static QTranslator *qtTexts = nullptr;
    if (qtTexts) {
        QCoreApplication::removeTranslator(qtTexts);
        delete qtTexts;
        qtTexts = nullptr;
    }
    const QString name = lang.value(QStringLiteral("lang_locale")).trimmed();
    if (name.isEmpty()) {
        QLocale::setDefault(QLocale::system());
        return QString();
    }
    const QLocale locale(name);
    QLocale::setDefault(locale);
    auto *translator = new QTranslator;
    if (translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(translator);
        qtTexts = translator;
    } else {
        // A locale without a translation file still becomes the default, and its name is still
        // returned.
        delete translator;
    }
    return name;
}

}  // namespace vc
