#pragma once
// Settings, profiles and language files are UTF-8; a file written in an 8-bit code page
// (not valid UTF-8) is read as Latin-1 so that it still loads. A byte-order mark is dropped.
#include <QByteArray>
#include <QString>
#include <QStringDecoder>

namespace vc {

inline QString decodeStoredText(const QByteArray &bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError()) text = QString::fromLatin1(bytes);
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
    return text;
}

}  // namespace vc
