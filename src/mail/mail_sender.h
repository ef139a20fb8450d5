#pragma once
// The mail sender: every mail the station sends leaves from the outbox Cache/email/. Each
// tick of `sendTimer` builds at most one mail out of the outbox files of one kind (sensor
// notices, command replies, the daily report, pictures, clips, in that order) and hands it
// to the SMTP client, which runs on its own thread; the main thread never waits on the
// server. While alarms come faster than a mail a minute the outbox must not fall behind:
// once a mail is accepted and the outbox still holds files, the next one starts at once,
// and once started the sender watches the outbox, so a file put there while it is idle
// goes within moments too; no more than `E_mail_rate` mails start in any minute. A failed
// mail waits for the next tick. Alarm mails name their camera and the alarm's time (alarm_mail_text.h). What becomes of the taken files (sent, back into the outbox, failed/) is decided
// when the mail's end comes back. With POP before SMTP, a POP3 login runs first and the
// mail starts when it has ended.
//
// Outbox file work (gathering, reading, renaming) runs on the "mailbox" worker.
#include <QObject>
#include <QString>
#include <QElapsedTimer>
#include <QFileSystemWatcher>
#include <QTimer>
#include <functional>
#include <memory>

#include "mail/mail_outbox.h"
#include "mail/mail_rate.h"
#include "net/transfer_client.h"
#include "platform/serial_worker.h"

namespace vc {

class EventSink;
class InterfaceTexts;
struct ProgramFolders;
class SystemSettings;

// The request number of the error line: where the dialogue stood when it failed (connect
// 0, HELO 1, the mail transaction 9, EHLO 10, AUTH 11).
int smtpRequestNumber(TransferStage stage);
// `E_mail_to` cut at every ";", each part trimmed, empty parts dropped.
QStringList mailRecipients(const QString &mailTo);
// The greeting name: the part of `E_mail_from` after its first "@" (999 characters at
// most), the whole text when it has none.
QString greetingName(const QString &mailFrom);

class MailSender : public QObject {
    Q_OBJECT
public:
    struct Seams {
        const ProgramFolders &folders;
        const SystemSettings &settings;
        const InterfaceTexts &texts;
        EventSink &events;
    };
    explicit MailSender(const Seams &seams, QObject *parent = nullptr);
    ~MailSender() override;

    // Five seconds after start, then every minute.
    QTimer sendTimer;
    // Starts the ticks and the watch on the outbox.
    void start();
    void sendTick();
    // Builds one mail from the outbox and starts it, unless one is under way.
    void sendMail();
    // A mail (or its POP3 login) is under way, or its files are being gathered or settled.
    bool busy() const { return state_ != State::Idle; }

    // Connecting, each reply and each stalled stretch of a transfer is bounded by this.
    void setDeadlineSeconds(int seconds) { deadlineSeconds_ = seconds; }
    // The stretch `E_mail_rate` counts mails in: a minute, shorter in tests.
    void setRateWindowMs(qint64 ms) { rate_ = MailRate(ms); }
    // The title of camera n for alarm mails; unset, mails give the number alone.
    std::function<QString(int n)> cameraTitle;
    // The outbox and failed/ are kept within this.
    FolderBound outboxBound;

signals:
    // A mail's end has been dealt with: its files are gone, back or in failed/.
    void mailSettled(bool delivered);

private:
    enum class State { Idle, Gathering, PopLogin, Sending, Settling };
    void gathered(OutboxBatch batch);
    void startSmtp();
    void SMTPRequestDone(const TransferResult &result);
    void SMTPResponse(const QString &line);
    void popLoginDone(const TransferResult &result);
    void settle(bool delivered, bool refused);
    // The next mail, as soon as the rate lets it start.
    void followUp();
    ServerAccount smtpAccount() const;
    ServerAccount popAccount() const;
    QString outbox() const;

    const ProgramFolders &folders_;
    const SystemSettings &settings_;
    const InterfaceTexts &texts_;
    EventSink &events_;
    int deadlineSeconds_ = 30;
    State state_ = State::Idle;
    OutboxBatch batch_;
    TransferRequest mail_;
    MailRate rate_;
    QElapsedTimer sinceStart_;  // the rate's clock
    QTimer nextMail_;           // the follow-up of an accepted mail, or the rate's wait
    QFileSystemWatcher outboxWatch_;
    TransferClient SMTP{"smtp"};
    TransferClient POP{"pop3-login"};
    SerialWorker files_;  // last: its jobs use the members above
};

}  // namespace vc
