#pragma once
// The web console's users: a name, a role (admin or viewer) and an Argon2id hash of the
// password (libsodium's crypto_pwhash_str), kept in Profile/webusers.dat, one user a line:
// "name<TAB>role<TAB>hash". The file is written whole and atomically, readable by its owner
// only; one that cannot be read is moved aside before anything is written in its place.
// There is no built-in user: until an admin exists the console only says how to make one.
//
// Any thread: the list is guarded by a lock, re-read when the file changed on disk (the
// command line adds users while a station runs). Hashing and checking a password take a
// fair part of a second on purpose: call them off the main and web threads (a pool job).
#include <QMutex>
#include <QString>
#include <QVector>

#include "web/server_route.h"

namespace vc {

struct WebAccount {
    QString name;
    WebRole role = WebRole::None;
    QByteArray hash;
};

class AccountStore {
public:
    static constexpr const char *kFileName = "webusers.dat";
    static constexpr int kMinPasswordLength = 8;
    static constexpr int kMaxPasswordLength = 256;

    explicit AccountStore(const QString &profileFolder);

    QString path() const { return path_; }

    // Reads the file again when it changed since the last look. A file that cannot be read
    // gives no users and `problem()`; it is moved aside at the next write.
    void refresh();
    QString problem();

    QVector<WebAccount> accounts();
    bool hasAdmin();
    // The role of `name` now; None for a user that does not exist (any more).
    WebRole roleOf(const QString &name);

    // Why `name` cannot be a user name (1 to 32 letters, digits, '.', '_', '-'); empty when it can.
    static QString nameProblem(const QString &name);
    // Why `password` cannot be a password; empty when it can.
    static QString passwordProblem(const QString &password);

    // The changes: each writes the file and returns why it failed (empty on success). Adding
    // or setting a password hashes it (slow).
    QString add(const QString &name, WebRole role, const QString &password);
    QString setPassword(const QString &name, const QString &password);
    QString setRole(const QString &name, WebRole role);
    QString remove(const QString &name);

    // The role of `name` when `password` is theirs, else None. Slow; an unknown name takes as
    // long as a known one.
    WebRole check(const QString &name, const QString &password);

    // A password hash (slow), empty when hashing failed (out of memory).
    static QByteArray hashPassword(const QString &password);

private:
    void refreshLocked();
    QString writeLocked(const QVector<WebAccount> &accounts);
    int indexOfLocked(const QString &name) const;

    mutable QMutex mutex_;
    QString path_;
    QVector<WebAccount> accounts_;
    QString problem_;
    QByteArray stamp_;  // the file's inode, size and time at the last read
    bool read_ = false;
};

}  // namespace vc
