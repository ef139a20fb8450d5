#include "settings/stored_file.h"

#include <QFile>

#include "settings/value_list.h"

namespace vc {

StoredFile readStoredFile(const QString &path, qint64 maxBytes) {
    StoredFile read;
    QFile file(path);
    read.exists = file.exists();
    if (!read.exists) return read;
    if (!file.open(QIODevice::ReadOnly)) {
        read.problem = QStringLiteral("cannot be opened: ") + file.errorString();
        return read;
    }
    // One byte more than allowed tells a file at the limit from a larger one, also for
    // files whose size the file system does not know in advance.
    read.bytes = file.read(maxBytes + 1);
    if (file.error() != QFileDevice::NoError) {
        read.problem = QStringLiteral("cannot be read: ") + file.errorString();
        read.bytes.clear();
    } else if (read.bytes.size() > maxBytes) {
        read.problem = QStringLiteral("larger than %1 bytes").arg(maxBytes);
        read.bytes.clear();
    }
    return read;
}

QString binaryTextProblem(const QString &text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if ((c < 0x20 && c != u'\t' && c != u'\r' && c != u'\n') || c == 0x7F)
            return QStringLiteral("binary data, not text (control character %1 at character %2)")
                .arg(int(c))
                .arg(i + 1);
    }
    return {};
}

QString settingsTextProblem(const QString &text) {
    if (QString binary = binaryTextProblem(text); !binary.isEmpty()) return binary;
    for (const QString &line : splitLines(text))
        if (line.indexOf(u'=') > 0) return {};
    return QStringLiteral("not one \"name=value\" line");
}

}  // namespace vc
