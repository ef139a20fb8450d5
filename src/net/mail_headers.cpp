/*
 * Builds the top-level headers of an outgoing mail: Date, From, To, Subject and Message-ID, each
 * cleaned to one line, with a name or subject that is not plain ASCII sent as a UTF-8 encoded
 * word.
 */
#include "net/mail_headers.h"

#include <QLocale>
#include <QUuid>

namespace vc {

namespace {

// Control characters, CR and LF among them, are dropped, so no field can start a new header line.
QString oneLine(const QString &text) {
    QString out;
    for (const QChar c : text)
        if (c.unicode() >= 0x20 && c.unicode() != 0x7f) out += c;
    return out.trimmed();
}

// Only printable ASCII passes; an empty text counts as plain.
bool plainAscii(const QString &text) {
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() > 0x7e) return false;
    return true;
}

QByteArray rfc2822Date(const QDateTime &now) {
    const QLocale c = QLocale::c();
    // The offset is in minutes: UTC+5:30 gives "+0530" and UTC-3 gives "-0300".
    const int offset = now.offsetFromUtc() / 60;
    const QString zone = QStringLiteral("%1%2%3")
                             .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                             .arg(qAbs(offset) / 60, 2, 10, QLatin1Char('0'))
                             .arg(qAbs(offset) % 60, 2, 10, QLatin1Char('0'));
    // The C locale keeps day and month names in English, whatever the user's language.
    return (c.toString(now, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss ")) + zone).toLatin1();
}

// The domain of a Message-ID: the sender's domain when it is a plain host name.
QByteArray idDomain(const QString &from) {
    const QString domain = from.section(u'@', 1);
    for (const QChar c : domain)
        if (!(c.isLetterOrNumber() && c.unicode() < 0x80) && c != u'.' && c != u'-') return "localhost";
    return domain.isEmpty() ? QByteArray("localhost") : domain.toLatin1();
}

}  // namespace

QByteArray encodedWord(const QString &text) {
    if (plainAscii(text)) return text.toLatin1();
    return "=?UTF-8?B?" + text.toUtf8().toBase64() + "?=";
}

QList<QByteArray> mailHeaders(const MailContent &mail, const QDateTime &now) {
    const QString from = oneLine(mail.fromAddress);
    QStringList to;
    for (const QString &r : mail.recipients)
        if (!oneLine(r).isEmpty()) to << oneLine(r);
    // A fresh random UUID on each call makes every Message-ID different.
    const QByteArray messageId = QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1() + '@' + idDomain(from);
    return {
        "Date: " + rfc2822Date(now),
        "From: " + encodedWord(oneLine(mail.fromName)) + " <" + from.toUtf8() + '>',
        "To: " + to.join(QStringLiteral(", ")).toUtf8(),
        "Subject: " + encodedWord(oneLine(mail.subject)),
        "Message-ID: <" + messageId + '>',
    };
}

}  // namespace vc
