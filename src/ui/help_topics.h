#pragma once
// The help pages: short HTML pages shipped inside the program (share/help), one per topic,
// in English and, in a subfolder named by the language (share/help/de), translated.
// The station shows them in its own help window (ui/help_window.h). For the desktop's
// browser, opening a topic writes its page into the program folder's "Help/" (a browser
// cannot read the program's resources) and hands the file over.
#include <QString>
#include <QUrl>

namespace vc {

class ValueList;

// The shipped page of `topic` inside the program (qrc:/help/...) in `language` ("de"; the
// English page when it has none), for the station's own help window; an empty URL for an
// unknown topic.
QUrl shippedHelpPage(const QString &topic, const QString &language = QString());
// The page of `topic` as a file URL, written fresh from the shipped copy; an empty URL for
// an unknown topic or when the folder cannot be written.
QUrl helpTopicUrl(const QString &programFolder, const QString &topic, const QString &language = QString());
// Opens the topic's page in the desktop's browser; false when it could not be handed over.
bool openHelpTopic(const QString &programFolder, const QString &topic, const QString &language = QString());
// The help pages' language for a language file: its `lang_locale`'s language ("de").
QString helpLanguage(const ValueList &lang);

// The topic of a help context number (F1): 1080 the main window, 1090 the home page, 1130
// the camera setup, 1190 the scheduler.
QString helpTopicOfContext(int context);

}  // namespace vc
