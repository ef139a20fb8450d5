#include "ui/help_topics.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QSaveFile>

#include "settings/value_list.h"

// The help pages are compiled into the window library; a static library registers its
// resources by hand.
static void initHelpPages() { Q_INIT_RESOURCE(help); }

namespace vc {

namespace {

// The folder of the shipped pages in `language` ("de"): its own subfolder when the pages
// are translated, else the English pages at the top.
QString shippedFolder(const QString &language) {
    const QString translated = QStringLiteral(":/help/") + language;
    if (!language.isEmpty() && !language.contains(QLatin1Char('/')) && !language.contains(QLatin1Char('.')) &&
        QDir(translated).exists())
        return translated;
    return QStringLiteral(":/help");
}

}  // namespace

QUrl shippedHelpPage(const QString &topic, const QString &language) {
    initHelpPages();
    const QString path = shippedFolder(language) + u'/' + topic + QStringLiteral(".html");
    if (topic.isEmpty() || topic.contains(QLatin1Char('/')) || !QFile::exists(path)) return {};
    return QUrl(QStringLiteral("qrc") + path);
}

QUrl helpTopicUrl(const QString &programFolder, const QString &topic, const QString &language) {
    initHelpPages();
    const QDir shipped(shippedFolder(language));
    const QString file = topic + QStringLiteral(".html");
    if (!shipped.entryList(QDir::Files).contains(file)) return {};
    const QString folder = QDir(programFolder).filePath(QStringLiteral("Help"));
    if (!QDir().mkpath(folder)) return {};
    // All pages at once: they link to each other.
    for (const QString &name : shipped.entryList(QDir::Files)) {
        QFile in(shipped.filePath(name));
        if (!in.open(QIODevice::ReadOnly)) return {};
        const QByteArray page = in.readAll();
        QSaveFile out(QDir(folder).filePath(name));
        if (!out.open(QIODevice::WriteOnly) || out.write(page) != page.size() || !out.commit()) return {};
    }
    return QUrl::fromLocalFile(QDir(folder).filePath(file));
}

QString helpLanguage(const ValueList &lang) {
    return QLocale(lang.value(QStringLiteral("lang_locale"))).name().section(QLatin1Char('_'), 0, 0);
}

bool openHelpTopic(const QString &programFolder, const QString &topic, const QString &language) {
    const QUrl url = helpTopicUrl(programFolder, topic, language);
    return url.isValid() && QDesktopServices::openUrl(url);
}

QString helpTopicOfContext(int context) {
    switch (context) {
    case 1080: return QStringLiteral("MainWindow");
    case 1090: return QStringLiteral("ConfigurationCenter");
    case 1130: return QStringLiteral("CameraSetup");
    case 1190: return QStringLiteral("Scheduler");
    default: return QStringLiteral("ConfigurationCenter");
    }
}

}  // namespace vc
