// What mail servers send back: a command mail's header block from POP3 (TOP n 0), and the
// texts from it that go into the headers of a reply. No header the station writes can be
// split by what a sender put in a subject.
#include "fuzz_input.h"
#include "net/mail_headers.h"
#include "remote/pop3_session.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const vc::MailHeaders headers = vc::parseMailHeaders(vc::fuzz::bytesOf(data, size));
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
