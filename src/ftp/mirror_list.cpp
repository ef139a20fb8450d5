/*
 * Keeps the two mirror queues, files to copy and files to send by FTP, in a text file with one
 * "kind<TAB>file" line each, copy lines first.
 */
#include "ftp/mirror_list.h"

#include <QFile>

#include "platform/whole_file.h"

namespace vc {

MirrorQueues loadMirrorList(const QString &path) {
    MirrorQueues q;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return q;
    for (const QByteArray &raw : f.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        const qsizetype tab = line.indexOf(u'\t');
        // Lines with no tab, an empty kind or nothing after the tab are skipped, and so are kinds
        // other than copy and ftp; a file that cannot be opened gives empty queues.
        if (tab <= 0 || tab + 1 >= line.size()) continue;
        const QString kind = line.left(tab), file = line.mid(tab + 1);
        if (kind == QLatin1String("copy")) q.copy << file;
        else if (kind == QLatin1String("ftp")) q.ftp << file;
    }
    return q;
}

bool saveMirrorList(const QString &path, const MirrorQueues &q) {
    QByteArray text;
    for (const QString &file : q.copy) text += "copy\t" + file.toUtf8() + '\n';
    for (const QString &file : q.ftp) text += "ftp\t" + file.toUtf8() + '\n';
    return writeWholeFile(path, text);
}

}  // namespace vc
