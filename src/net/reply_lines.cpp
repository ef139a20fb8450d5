/*
 * Splits buffered bytes at each LF, keeping trimmed non-empty lines and leaving the unfinished
 * tail.
 */
#include "net/reply_lines.h"

#include <QString>

namespace vc {

QStringList takeReplyLines(QByteArray &partial) {
    QStringList lines;
    qsizetype start = 0, end;
    while ((end = partial.indexOf('\n', start)) >= 0) {
        const QString line = QString::fromUtf8(partial.constData() + start, end - start).trimmed();
        if (!line.isEmpty()) lines << line;
        start = end + 1;
    }
    // Drops only the consumed bytes: with "a\nb" the buffer keeps "b".
    partial.remove(0, start);
    return lines;
}

}  // namespace vc
