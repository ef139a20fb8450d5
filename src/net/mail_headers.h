#pragma once
// The header lines of a mail: From with the sender's address, To with the recipients
// separated by commas, Subject, Date and Message-ID. Texts outside ASCII are encoded as
// RFC 2047 words; line breaks in the settings are dropped so a setting cannot add headers.
#include <QDateTime>
#include <QList>
#include <QByteArray>

#include "net/transfer_request.h"

namespace vc {

QList<QByteArray> mailHeaders(const MailContent &mail, const QDateTime &now);
// "=?UTF-8?B?...?=" for a text with characters outside printable ASCII, else the text.
QByteArray encodedWord(const QString &text);

}  // namespace vc
