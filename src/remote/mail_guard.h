#pragma once
// Slows down guessing the remote code by mail, as the TCP port and the streams do per
// address: a command mail with a wrong code is a failure of its sender's mailbox (the
// address in From). After a few, that mailbox waits longer and longer before its mails are
// looked at again (they stay in the mailbox for a later check), a right code forgives it,
// and failures are logged at most once per mailbox per minute.
//
// A mail counts when its Subject holds a ";" (the end of a command token) but does not
// begin with the code; each such mail counts once, however many checks find it still in
// the mailbox. Main thread only.
#include <QByteArray>
#include <QSet>
#include <QString>
#include <chrono>
#include <unordered_map>

#include "camera/stream/peer_guard.h"
#include "remote/pop3_session.h"

namespace vc {

class MailGuard {
public:
    using Clock = PeerGuard::Clock;
    // Three failures free, then one minute more for each, at most ten minutes.
    static PeerLimits mailLimits();
    explicit MailGuard(PeerLimits limits = mailLimits()) : guard_(limits) {}

    // The mailbox a From header names: the address in "<...>" if any, lower case.
    static QString mailboxOf(const QString &from);

    // The sender must wait: its mails are not looked at in this check.
    bool waiting(const QString &mailbox, Clock::time_point now = Clock::now()) const;
    // A mail that commands nothing: counted when it is an attempt not counted before.
    // `report` of the result: log the failures of this mailbox now.
    PeerGuard::Refusal failed(const MailHeaders &mail, Clock::time_point now = Clock::now());
    void succeeded(const QString &mailbox);

private:
    PeerGuard guard_;
    std::unordered_map<QString, Clock::time_point> waitUntil_;
    QSet<QByteArray> counted_;  // digests of mails already counted
};

}  // namespace vc
