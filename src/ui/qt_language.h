#pragma once
// Qt's own texts and formats follow the station's language: the standard dialogs and
// buttons (Yes, No, Cancel, the folder dialog) load Qt's translation of the language the
// file names with `lang_locale` ("de"), and that language's locale becomes the default for
// dates and numbers. A file without the key, or a language Qt has no translation for,
// leaves Qt in English.
#include <QString>

namespace vc {

class ValueList;

// Returns the locale name applied ("de"); empty when none was named.
QString applyLanguageToQt(const ValueList &lang);

}  // namespace vc
