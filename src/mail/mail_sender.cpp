/*
 * Drives outgoing mail as a state machine: Idle, Gathering, optionally PopLogin, Sending,
 * Settling, then Idle again. A tick after five seconds and then every minute, outbox changes and
 * follow-ups all call sendMail. sendMail checks the recipients and the rate, then gathers a batch
 * through files_. gathered writes the mail by batch kind, optionally logs into POP3 first, and
 * starts the SMTP client. The result decides whether settle deletes, returns or fails the batch
 * before the state returns to Idle and mailSettled is emitted. state_ keeps it to one mail under
 * way at a time.
 */
#include "mail/mail_sender.h"

#include <QLocale>

#include "core/event_sink.h"
#include "core/log_grades.h"
#include "core/program_folders.h"
#include "mail/alarm_mail_text.h"
#include "net/transfer_failure.h"
#include "net/transfer_url.h"
#include "settings/interface_texts.h"
#include "settings/system_settings.h"

namespace vc {

namespace {

const QString kFromName = QStringLiteral("Vigilcore Surveillance");
// The pause between an accepted mail and the next one while the outbox holds more.
constexpr int kFollowUpMs = 200;
// The pause between a change in the idle outbox and the mail that takes it: the files of
// one alarm come together.
constexpr int kNewFileMs = 1000;

// Line ends of a mail body are CR LF.
QString crlf(QString text) {
    // Normalises first, so CR LF pairs and lone CRs both end as one CR LF: "a\r\nb\rc" becomes
    // "a\r\nb\r\nc".
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    return text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
}

}  // namespace

// Maps the stage at which a transfer failed to the number in brackets on the failure line;
// Transaction and Done share 9, and anything else falls back to 0.
int smtpRequestNumber(TransferStage stage) {
    switch (stage) {
    case TransferStage::Connect: return 0;
    case TransferStage::Helo: return 1;
    case TransferStage::Greeting: return 10;
    case TransferStage::Login: return 11;
    case TransferStage::Transaction:
    case TransferStage::Done: return 9;
    }
    return 0;
}

QStringList mailRecipients(const QString &mailTo) {
    QStringList out;
    // Blanks around the addresses and empty parts are dropped, so " a@x ; ;b@y" yields two
    // addresses.
    for (const QString &part : mailTo.split(u';')) {
        const QString address = part.trimmed();
        if (!address.isEmpty()) out << address;
    }
    return out;
}

QString greetingName(const QString &mailFrom) {
    const int at = int(mailFrom.indexOf(u'@'));
    // The text after the first @ names the host for HELO, or the whole text when there is none,
    // e.g. "user@host" gives "host"; it is capped at 999 characters.
    return (at < 0 ? mailFrom : mailFrom.mid(at + 1)).left(999).trimmed();
}

MailSender::MailSender(const Seams &seams, QObject *parent)
    : QObject(parent),
      folders_(seams.folders),
      settings_(seams.settings),
      texts_(seams.texts),
      events_(seams.events),
      files_(this, "mailbox") {
    sendTimer.setObjectName(QStringLiteral("T_mail"));
    // The first tick comes after 5 s; sendTick then stretches the interval to a minute.
    sendTimer.setInterval(5000);
    connect(&sendTimer, &QTimer::timeout, this, &MailSender::sendTick);
    sinceStart_.start();
    // One timer serves rate waits, outbox changes and backlog follow-ups; each checks isActive
    // first, so a pending attempt is never pushed back.
    nextMail_.setSingleShot(true);
    connect(&nextMail_, &QTimer::timeout, this, &MailSender::followUp);
    // Each handler checks state_, so a result that arrives after its stage has passed is ignored.
    connect(&SMTP, &TransferClient::requestDone, this, &MailSender::SMTPRequestDone);
    connect(&SMTP, &TransferClient::replyLine, this, &MailSender::SMTPResponse);
    connect(&POP, &TransferClient::requestDone, this, &MailSender::popLoginDone);
}

MailSender::~MailSender() = default;

void MailSender::start() {
    sendTimer.start(5000);
    outboxWatch_.addPath(outbox());
    // A mail under way looks at the outbox again when it has settled.
    connect(&outboxWatch_, &QFileSystemWatcher::directoryChanged, this, [this] {
        // Ignored while a mail is under way; a follow-up or the minute tick picks up files that
        // arrived meanwhile.
        if (state_ == State::Idle && !nextMail_.isActive()) nextMail_.start(kNewFileMs);
    });
}

QString MailSender::outbox() const { return folders_.emailCache(); }

void MailSender::sendTick() {
    // The mailbox's check for remote commands has a timer of its own (`pollTimer`).
    sendTimer.setInterval(60000);
    // With no SMTP server set, the ticks send nothing and files stay waiting in the outbox.
    if (!settings_.get(keys::SmtpServer).trimmed().isEmpty()) sendMail();
}

void MailSender::sendMail() {
    if (state_ != State::Idle) return;  // the previous mail is still under way
    // No recipient, no mail: the outbox waits until one is set.
    if (mailRecipients(settings_.get(keys::MailTo)).isEmpty()) return;
    // The elapsed timer starts in the constructor and gives the monotonic clock MailRate expects;
    // MailRate treats a rate below 1 as 1.
    const qint64 wait = rate_.waitBeforeNext(settings_.get(keys::MailsPerMinute), sinceStart_.elapsed());
    if (wait > 0) {
        // As many mails as the rate allows have started this minute: the next one waits.
        if (!nextMail_.isActive()) nextMail_.start(int(wait));
        return;
    }
    // Set before the gathering begins, so ticks and timers that fire meanwhile return at the first
    // check.
    state_ = State::Gathering;
    // Kilobytes count as 1000 bytes here: 2048 gives 2,048,000 bytes.
    const qint64 limit = qint64(settings_.get(keys::MailMaxKilobytes)) * 1000;
    const QString folder = outbox();
    const FolderBound bound = outboxBound;
    // The work gets copies of the folder, limit and bound, and its result comes back to gathered
    // by value.
    files_.run([folder, limit, bound] { return takeFromOutbox(folder, limit, bound); },
               [this](OutboxBatch batch) { gathered(std::move(batch)); });
}

void MailSender::gathered(OutboxBatch batch) {
    if (!batch.dropped.isEmpty())
        events_.logLine(texts_.msg(QStringLiteral("log_mail_dropped")) + batch.dropped.join(QStringLiteral(", ")),
                    grade::Error);
    // An empty batch ends here before the rate counts a start, so an empty outbox uses none of the
    // minute's allowance.
    if (batch.kind == MailKind::None || batch.inFlight.isEmpty()) {
        state_ = State::Idle;
        return;
    }
    batch_ = std::move(batch);
    // The start counts once there is something to send, even if the SMTP start fails later.
    rate_.started(sinceStart_.elapsed());

    const auto &s = settings_;
    MailContent &m = mail_.mail;
    m = MailContent{};
    if (isTextKind(batch_.kind)) {
        QString body;
        // A blank line follows each text, which first gets its own line end: "a" and "b\n" give
        // "a\n\nb\n\n".
        for (const QString &text : batch_.texts) {
            body += text;
            if (!text.endsWith(u'\n')) body += u'\n';
            body += u'\n';
        }
        // Reports close with their own notice, sensor and command mails with the common one.
        body += texts_.msg(batch_.kind == MailKind::Report ? QStringLiteral("mail_report_notice")
                                                           : QStringLiteral("mail_body_notice")) +
                u'\n';
        m.body = crlf(body);
        m.subject = texts_.msg(batch_.kind == MailKind::Sensor    ? QStringLiteral("mail_subject_sensor")
                               : batch_.kind == MailKind::Command ? QStringLiteral("mail_subject_command")
                                                                  : QStringLiteral("mail_subject_report"));
    } else {
        // Each attachment is read from its in-flight path but carries the file's own name.
        for (int i = 0; i < batch_.inFlight.size(); ++i) m.attachments.append(MailAttachment{batch_.inFlight[i], batch_.names[i]});
        // Snapshots asked for by remote command have names that begin with "CAM".
        const bool snapshot = batch_.kind == MailKind::Picture && batch_.lastVisited.startsWith(QLatin1String("CAM"));
        if (snapshot) {
            m.body = crlf(texts_.msg(QStringLiteral("mail_body_scr")) + u'\n' +
                          texts_.msg(QStringLiteral("mail_body_notice")) + u'\n');
            m.subject = texts_.msg(QStringLiteral("mail_subject_scr"));
        } else {
            const AlarmMailWords words{texts_.msg(QStringLiteral("mail_subject_motion")),
                                       texts_.msg(QStringLiteral("mail_body_motion")),
                                       texts_.msg(QStringLiteral("mail_body_notice")),
                                       texts_.msg(QStringLiteral("mail_alarm_camera"))};
            // QLocale() is the default locale at the moment of this call.
            const MailText text = alarmMailText(batch_.names, words, cameraTitle, QLocale());
            m.subject = text.subject;
            m.body = crlf(text.body);
        }
    }
    m.fromAddress = s.get(keys::MailFrom).trimmed();
    m.fromName = kFromName;
    m.recipients = mailRecipients(s.get(keys::MailTo));
    m.heloName = greetingName(m.fromAddress);
    mail_.kind = TransferRequest::Kind::SendMail;
    mail_.server = smtpAccount();
    // With POP before SMTP the POP3 login stands for the authentication: HELO, no AUTH.
    mail_.login = s.get(keys::SmtpLogin) && !s.get(keys::PopBeforeSmtp);
    mail_.deadlineSeconds = deadlineSeconds_;

    if (s.get(keys::PopBeforeSmtp)) {
        TransferRequest login;
        login.kind = TransferRequest::Kind::PopLogin;
        login.server = popAccount();
        login.deadlineSeconds = deadlineSeconds_;
        // When transferUrl builds no URL for the POP account, the login is skipped and SMTP starts
        // directly.
        if (!transferUrl(login).isEmpty()) {
            state_ = State::PopLogin;
            POP.start(login);
            return;
        }
    }
    startSmtp();
}

ServerAccount MailSender::smtpAccount() const {
    const auto &s = settings_;
    return {s.get(keys::SmtpServer).trimmed(), s.get(keys::SmtpPort),
            s.get(keys::SmtpUser), s.get(keys::SmtpPassword),
            s.get(keys::SmtpSelfSigned)};
}

ServerAccount MailSender::popAccount() const {
    const auto &s = settings_;
    return {s.get(keys::PopServer).trimmed(), s.get(keys::PopPort),
            s.get(keys::PopUser), s.get(keys::PopPassword),
            s.get(keys::PopSelfSigned)};
}

void MailSender::popLoginDone(const TransferResult &result) {
    // A result that arrives outside PopLogin is ignored.
    if (state_ != State::PopLogin) return;
    // A failed login is told; the mail is tried all the same and the server decides.
    if (!result.ok())
        events_.logLine(failureLine(transferFailureText(texts_, result, Protocol::Pop3, popAccount()),
                                texts_.msg(QStringLiteral("lang_mail_err")) + QString::number(result.errorCode()) +
                                    QStringLiteral(" [0]")),
                    grade::Warning);
    startSmtp();
}

void MailSender::startSmtp() {
    events_.logLine(QStringLiteral("Connecting to SMTP server ..."), grade::Protocol);
    // With no URL, or a client that does not start, the mail is settled at once as not delivered,
    // so the batch returns to the outbox.
    if (transferUrl(mail_).isEmpty() || !SMTP.start(mail_)) {
        events_.logLine(texts_.msg(QStringLiteral("log_smtp_err")), grade::Warning);
        settle(false, false);
        return;
    }
    // Set only after a successful start; until then state_ stays Gathering or PopLogin.
    state_ = State::Sending;
}

void MailSender::SMTPResponse(const QString &line) { events_.logLine(texts_.msg(QStringLiteral("log_mail_log")) + line, grade::Protocol); }

void MailSender::SMTPRequestDone(const TransferResult &result) {
    if (state_ != State::Sending) return;
    if (result.ok()) {
        events_.logLine(texts_.msg(QStringLiteral("log_mail_sent")), grade::Plain);
        settle(true, false);
        return;
    }
    // The bracket holds the stage number, e.g. "[9]" in the transaction; a permanent refusal at
    // any other stage still returns the batch for another try.
    events_.logLine(failureLine(transferFailureText(texts_, result, Protocol::Smtp, mail_.server),
                            texts_.msg(QStringLiteral("lang_mail_err")) + QString::number(result.errorCode()) +
                                QStringLiteral(" [") + QString::number(smtpRequestNumber(result.stage)) + u']'),
                grade::Warning);
    // A 5xx answer to the mail itself will not change on the next tick; a refused login
    // or an unreachable server may.
    settle(false, result.permanentRefusal() && result.stage == TransferStage::Transaction);
}

void MailSender::settle(bool delivered, bool refused) {
    state_ = State::Settling;
    const QString folder = outbox();
    const FolderBound bound = outboxBound;
    // The batch is copied into the work and batch_ is cleared, so the member no longer holds the
    // settled files.
    const OutboxBatch batch = batch_;
    batch_ = OutboxBatch{};
    struct Settled {
        QStringList failed;
        bool more = false;  // the outbox holds files after an accepted mail
    };
    files_.run(
        [folder, batch, delivered, refused, bound] {
            Settled out;
            if (delivered) {
                deliverBatch(batch);
                // Checked after the deletion, so only files still waiting count, including any
                // written during this mail.
                out.more = outboxHoldsMail(folder);
            } else if (refused) {
                out.failed = failBatch(folder, batch, bound);
            } else {
                returnBatch(folder, batch);
            }
            return out;
        },
        [this, delivered, refused](Settled settled) {
            if (refused)
                events_.logLine(texts_.msg(QStringLiteral("log_mail_refused")) + settled.failed.join(QStringLiteral(", ")),
                            grade::Error);
            // Idle again before mailSettled, so a sendMail call from a handler of that signal is
            // not turned away.
            state_ = State::Idle;
            // A backlog goes out mail after mail; a failing server is tried at the next tick.
            if (settled.more && !nextMail_.isActive()) nextMail_.start(kFollowUpMs);
            emit mailSettled(delivered);
        });
}

void MailSender::followUp() {
    // The same server check as sendTick, so a server cleared meanwhile stops the follow-ups.
    if (!settings_.get(keys::SmtpServer).trimmed().isEmpty()) sendMail();
}

}  // namespace vc
