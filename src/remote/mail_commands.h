#pragma once
// Remote control by mail: every minute (while `CB_pop_enable` is on and `E_pop` is set) one
// POP3 check walks the mailbox from the newest message to the oldest, reading headers only.
// A mail whose Subject begins with the authentication code as its first token (and, with
// `CB_proc_from`, whose From holds `E_proc_from`) is a command: its Subject goes to runCommand,
// the reply is added to Cache/email/feedback.cmd for the mail sender, and the mail is
// deleted. Every other mail stays untouched. Wrong codes slow their mailbox down (MailGuard). QUIT ends every session that got as far as a
// login, also after an error, so a command already obeyed is deleted and never obeyed twice.
//
// The POP3 conversation runs on the thread "remote:pop3"; its two results (the headers, and
// the end of the session) come back as queued calls, and commands run here, on the main
// thread.
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>

#include "remote/mail_guard.h"
#include "remote/pop3_session.h"

class QThread;

namespace vc {

class EventSink;
class InterfaceTexts;
class SystemSettings;
class Pop3Worker;

// Whether a mail commands the station. An empty code makes no mail a command.
bool isCommandMail(const MailHeaders &mail, const QString &authCode, bool fromRequired, const QString &procFrom);

// Adds `reply` to the reply file: the reply's LFs stay line breaks, and it ends with CR LF.
// An earlier reply not yet sent stays in front of it. False when the file cannot be written.
bool appendFeedback(const QString &file, const QString &reply);

class MailCommands : public QObject {
    Q_OBJECT
public:
    // command: runCommand on a Subject. feedbackFile: Cache/email/feedback.cmd.
    MailCommands(const SystemSettings &settings, const InterfaceTexts &texts, EventSink &events,
                 QString feedbackFile, std::function<QString(const QString &)> command, QObject *parent = nullptr);
    ~MailCommands() override;

    // The mail timer: each tick checks the mailbox when remote control by mail is on.
    QTimer pollTimer;
    void pollTick();

    // Starts one check unless one is still running. With `CB_pop_enable` off it only logs in
    // and out (POP before SMTP).
    void checkMail();
    bool isChecking() const { return checking_; }
    // The last reply (the hidden memo lastReply).
    QString lastReply() const { return lastReply_; }

    // The worker's two results. `headers` newest first.
    void POPRequestDone(const QList<MailHeaders> &headers);
    void POPSessionEnded(int error);

signals:
    // A check ended; error 0 when every request succeeded.
    void checkFinished(int error);

private:
    // The sentence for a failed check: what went wrong and what to check.
    QString popFailureText(int error) const;

    const SystemSettings &settings_;
    const InterfaceTexts &texts_;
    EventSink &events_;
    QString feedbackFile_;
    std::function<QString(const QString &)> command_;
    QThread *thread_ = nullptr;
    Pop3Worker *worker_ = nullptr;  // lives on thread_
    bool checking_ = false;
    QString lastReply_;
    MailGuard guard_;
};

}  // namespace vc
