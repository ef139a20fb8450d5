/*
 * Moves an unreadable file aside under a name with the station clock's time, and builds the log
 * line that reports it. Station calls the two in that order and passes the KeptAside result along.
 */
#include "settings/unreadable_file.h"

#include <QFile>

#include "platform/clock.h"
#include "settings/interface_texts.h"

namespace vc {

KeptAside keepUnreadableFile(const QString &path) {
    const QString base = path + QStringLiteral(".unreadable-") + Clock::now().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    QString target = base;
    // Numbering starts at -2: if both the base name and base-2 are taken, the file goes to base-3.
    for (int n = 2; QFile::exists(target); ++n) target = base + u'-' + QString::number(n);
    KeptAside kept;
    QFile file(path);
    // On failure the file stays where it is and keptAs stays empty, which makes the caller refuse
    // saves.
    if (file.rename(target))
        kept.keptAs = target;
    else
        kept.error = file.errorString();
    return kept;
}

QString unreadableFileLine(const InterfaceTexts &texts, const QString &lead, const QString &path,
                           const QString &problem, const KeptAside &kept) {
    QString line = lead;
    // Adds one blank between lead and path, unless lead is empty or already ends in one.
    if (!line.isEmpty() && !line.endsWith(u' ')) line += u' ';
    line += path + QStringLiteral(" (") + problem + QStringLiteral("); ");
    if (!kept.keptAs.isEmpty())
        line += texts.msg(QStringLiteral("log_file_kept_as")) + kept.keptAs;
    else
        line += texts.msg(QStringLiteral("log_file_not_kept")) + kept.error;
    return line;
}

}  // namespace vc
