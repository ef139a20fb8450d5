#pragma once
// The mail outbox, Cache/email/: which files the next mail takes, and what becomes of them
// when it has gone, failed or been refused. File work only; the sender runs it on a worker.
//
// A taken file is renamed to an in-flight name (its name + ".sending"), which no kind's
// pattern matches, so a producer that writes its fixed name meanwhile (Sensor3.sen,
// feedback.cmd, Report.rep) starts a new file for the next mail. The in-flight file is
// deleted once the server has accepted the mail, renamed back when the mail failed (under a
// free name of the same kind if the producer has written a new one meanwhile), and moved to
// failed/ when the server refused it for good. In-flight files left by a crash go back to
// their names before the next mail is gathered.
#include <QString>
#include <QStringList>

#include "net/folder_bound.h"

namespace vc {

enum class MailKind { None, Sensor, Command, Report, Picture, Clip };

// The kinds by their patterns, in the order they are looked for.
struct MailKindPattern {
    MailKind kind;
    const char *pattern;
};
extern const MailKindPattern kMailKinds[6];

bool isTextKind(MailKind kind);

struct OutboxBatch {
    MailKind kind = MailKind::None;
    QStringList inFlight;  // full paths of the taken files under their in-flight names
    QStringList names;     // their own names, in the same order
    QStringList texts;     // text kinds: each file's text, in the same order
    // The name of the last file the gathering visited: the last one taken, or, when the
    // size limit ended it, the first one left for a later mail.
    QString lastVisited;
    QStringList dropped;   // files the outbox bound deleted before the gathering
    QStringList unreadable;  // files that could not be taken (renamed or read)
};

// Gathers the files of the first kind present: each file is taken, then its size counted,
// and the gathering stops once the count exceeds `limitBytes`, so the first file is always
// taken. Nothing is taken when no kind is present.
OutboxBatch takeFromOutbox(const QString &folder, qint64 limitBytes, const FolderBound &bound);
// Whether a file of any kind waits in the outbox.
bool outboxHoldsMail(const QString &folder);
// The mail went out: the taken files are deleted.
void deliverBatch(const OutboxBatch &batch);
// The mail failed: the taken files go back into the outbox for a later mail.
void returnBatch(const QString &folder, const OutboxBatch &batch);
// The server refused the mail for good: the taken files move to folder + "failed/", which
// is kept within `bound` as well. Returns the names they got there.
QStringList failBatch(const QString &folder, const OutboxBatch &batch, const FolderBound &bound);

// A name in `folder` like `name` that no file has yet: the name itself, else the base with
// "_1", "_2" ... before the extension.
QString freeName(const QString &folder, const QString &name);

}  // namespace vc
