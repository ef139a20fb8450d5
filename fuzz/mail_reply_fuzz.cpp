// What mail and file servers send back: reply lines as they arrive in pieces (SMTP, FTP,
// POP3), a POP3 STAT answer, a command mail's header block (TOP n 0), and the texts from it
// that go into the headers of a reply. No header the station writes can be split by what a
// sender put in a subject.
#include "fuzz_input.h"
#include "net/mail_headers.h"
#include "net/reply_lines.h"
#include "remote/pop3_session.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray bytes = vc::fuzz::bytesOf(data, size);
    // The same bytes in two pieces give the same lines as in one.
    QByteArray whole = bytes, first = bytes.left(size / 2), second = bytes.mid(size / 2);
    const QStringList lines = vc::takeReplyLines(whole);
    QStringList pieces = vc::takeReplyLines(first);
    first += second;
    pieces += vc::takeReplyLines(first);
    vc::fuzz::require(pieces == lines && first == whole, "lines depend on how the reply was cut");
    vc::fuzz::require(!whole.contains('\n'), "a line break was left waiting");
    for (const QString &line : lines) (void)vc::messageCountOfStat(line.toUtf8());

    const vc::MailHeaders headers = vc::parseMailHeaders(bytes);
    vc::MailContent mail;
    mail.fromAddress = headers.from;
    mail.fromName = headers.subject;
    mail.recipients = {headers.from, headers.subject};
    mail.subject = QStringLiteral("Re: ") + headers.subject;
    for (const QByteArray &line : vc::mailHeaders(mail, QDateTime::fromSecsSinceEpoch(0))) {
        vc::fuzz::require(!line.contains('\r') && !line.contains('\n'), "a header line holds a line break");
    }
    return 0;
}
