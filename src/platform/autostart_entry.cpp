/*
 * Builds the autostart entry's path from XDG_CONFIG_HOME and writes or deletes a desktop entry
 * there. The Exec line holds the program's absolute path, double-quoted and escaped by quotedExec.
 */
#include "platform/autostart_entry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace vc {
namespace {

// The Exec key quotes arguments with double quotes; inside them ", `, $ and \ are escaped.
QString quotedExec(const QString &path) {
    QString out;
    for (const QChar c : path) {
        // For example, the path /x/$y becomes "/x/\$y".
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') out += u'\\';
        out += c;
    }
    return u'"' + out + u'"';
}

}  // namespace

QString autostartEntryPath() {
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored, as the XDG base directory rules require, and
    // ~/.config is used instead.
    if (config.isEmpty() || QDir::isRelativePath(config)) config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/autostart/vigilcore.desktop");
}

void applyAutostart(bool on, const QString &programPath) {
    const QString path = autostartEntryPath();
    if (!on) {
        // Removing an entry that does not exist fails quietly.
        QFile::remove(path);
        return;
    }
    QDir().mkpath(QFileInfo(path).path());
    // QSaveFile writes to a temporary file and commit() renames it into place, so a half-written
    // entry never replaces the old one.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return;
    const QString text = QStringLiteral(
                             "[Desktop Entry]\n"
                             "Type=Application\n"
                             "Name=Vigilcore\n"
                             "Comment=Video surveillance station\n"
                             "Exec=%1\n"
                             "Terminal=false\n"
                             "X-GNOME-Autostart-enabled=true\n")
                             .arg(quotedExec(QFileInfo(programPath).absoluteFilePath()));
    file.write(text.toUtf8());
    file.commit();
}

}  // namespace vc
