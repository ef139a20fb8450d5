/*
 * Counts wrong-code command mails per sender mailbox on top of PeerGuard. failed() skips ordinary
 * mails and mails already counted, using a SHA-256 digest of From and Subject. It then charges the
 * lower-cased mailbox and records how long that mailbox must wait. waiting() reads that record,
 * and succeeded() clears both the wait and the PeerGuard count.
 */
#include "remote/mail_guard.h"

#include <QCryptographicHash>

namespace vc {
namespace {
// Enough to remember every mail of a mailbox under attack; beyond it, counting starts over.
constexpr qsizetype kCountedMails = 4096;
}  // namespace

PeerLimits MailGuard::mailLimits() {
    PeerLimits l;
    l.freeFailures = 3;
    l.delayStep = std::chrono::minutes(1);
    l.maxDelay = std::chrono::minutes(10);
    l.reportEvery = std::chrono::seconds(60);
    l.forgetAfter = std::chrono::hours(1);
    return l;
}

QString MailGuard::mailboxOf(const QString &from) {
    const qsizetype open = from.lastIndexOf(u'<');
    const qsizetype close = from.lastIndexOf(u'>');
    // Takes the text between the last '<' and the last '>' when '<' comes first; otherwise the
    // whole header is the mailbox.
    const QString address = open >= 0 && close > open ? from.mid(open + 1, close - open - 1) : from;
    return address.trimmed().toLower();
}

bool MailGuard::waiting(const QString &mailbox, Clock::time_point now) const {
    const auto it = waitUntil_.find(mailbox);
    return it != waitUntil_.end() && now < it->second;
}

PeerGuard::Refusal MailGuard::failed(const MailHeaders &mail, Clock::time_point now) {
    if (!mail.subject.contains(u';')) return {};  // no command token: an ordinary mail
    const QByteArray digest =
        QCryptographicHash::hash((mail.from + u'\n' + mail.subject).toUtf8(), QCryptographicHash::Sha256);
    if (counted_.contains(digest)) return {};
    // The set is emptied at 4096 digests, so a mail counted before that can be counted once more
    // by a later check.
    if (counted_.size() >= kCountedMails) counted_.clear();
    counted_.insert(digest);
    const QString mailbox = mailboxOf(mail.from);
    const PeerGuard::Refusal refusal = guard_.failed(mailbox, now);
    // Expired waits are swept only when more than 1024 mailboxes are stored. A zero delay leaves
    // an older entry in place, and waiting() ignores it once it has passed.
    if (waitUntil_.size() > 1024) std::erase_if(waitUntil_, [now](const auto &w) { return w.second <= now; });
    if (refusal.delay.count() > 0) waitUntil_[mailbox] = now + refusal.delay;
    return refusal;
}

void MailGuard::succeeded(const QString &mailbox) {
    guard_.succeeded(mailbox);
    waitUntil_.erase(mailbox);
}

}  // namespace vc
