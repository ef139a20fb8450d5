/*
 * Formats megabyte figures and folders for the storage log lines and the Storage page, and builds
 * that page's drive list and the Assign button's folder. Both number formatters take their digits
 * and separators from numberLocale, which replaces the C locale with US English. The drive list
 * asks the volume layer for each volume's free and total space and marks the volume holding the
 * log folder.
 */
#include "recording/storage_text.h"

#include <QLocale>
#include <cmath>

#include "core/program_folders.h"
#include "platform/volumes.h"
#include "settings/interface_texts.h"

namespace vc {
namespace {
// Numbers as the language writes them ("2,000" in English, "2.000" in German); the C locale
// of a station without a language writes English.
QLocale numberLocale() {
    const QLocale locale;
    // The C locale groups no thousands, so without this 2000 would print as "2000" rather than
    // "2,000".
    return locale.language() == QLocale::C ? QLocale(QLocale::English, QLocale::UnitedStates) : locale;
}
}  // namespace

QString groupedMb(qint64 mb) { return mb == 0 ? QString() : numberLocale().toString(mb); }

QString groupedMbCents(double mb) {
    const QLocale locale = numberLocale();
    // Fixed notation with two decimals: 0.5 gives "0.50" here, and -0.5 gives "-0.50", which the
    // next line turns into "-.50".
    const QString text = locale.toString(mb, 'f', 2);
    // "#,#" prints no digit for a zero integer part: 0.5 MB reads ".50".
    if (std::fabs(mb) < 1.0) return (mb < 0 ? QStringLiteral("-") : QString()) + text.mid(text.indexOf(locale.decimalPoint()));
    return text;
}

QString folderForSentence(const QString &folder) {
    // The size check keeps a bare "/" whole; "/srv/VCLog/" becomes "/srv/VCLog".
    return folder.endsWith(u'/') && folder.size() > 1 ? folder.chopped(1) : folder;
}

QVector<DriveListItem> driveListItems(const VolumeLayer &volumes, const QString &logFolder, const InterfaceTexts &texts) {
    // A language without the key falls back to the English word.
    auto word = [&texts](const char *key, const char *english) {
        const QString text = texts.msg(QLatin1String(key));
        return text.isEmpty() ? QLatin1String(english) : text;
    };
    const QString systemRole = QStringLiteral(": ") + word("drive_system", "System/Log Drive") + QStringLiteral("   ");
    const QString logRole = QStringLiteral(": ") + word("drive_log", "Log Drive") + QStringLiteral("            ");
    QVector<DriveListItem> items;
    const QString system = volumes.systemVolume();
    const QString inUse = volumes.volumeOf(logFolder);
    for (const QString &root : volumes.volumes()) {
        const qint64 freeMb = volumes.freeMb(root);
        // A volume whose free space reads negative gets no item.
        if (freeMb < 0) continue;
        const QString role = root == system ? systemRole : logRole;
        // A negative size is clamped to 0, which groupedMb prints as nothing, leaving "( Mb)".
        items.append(DriveListItem{folderForSentence(root) + role + groupedMb(freeMb) + QStringLiteral(" Mb") +
                                       QStringLiteral("  (") +
                                       groupedMb(qMax<qint64>(0, volumes.totalMb(root))) +
                                       QStringLiteral(" Mb") + u')',
                                   root == inUse});
    }
    return items;
}

QString assignedLogFolder(const QString &selectedFolder) {
    // withTrailingSlash is expected to add a "/" only when it is missing, so "/" becomes "/VCLog/"
    // rather than "//VCLog/".
    return withTrailingSlash(selectedFolder) + QStringLiteral("VCLog/");
}

}  // namespace vc
