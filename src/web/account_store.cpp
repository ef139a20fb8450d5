/*
 * Keeps the web console's accounts in a tab-separated file under the profile folder and answers
 * questions about them from any thread. Each public read or change takes the mutex and calls
 * refreshLocked first, which reads the file again only when its stamp differs from the one taken
 * at the last read; this is how edits made by another process are picked up. A change copies the
 * list, alters the copy and hands it to writeLocked. writeLocked moves an unreadable file aside,
 * writes the new file atomically with owner-only permissions, and only then adopts the new list
 * and the new stamp. Passwords are hashed and checked with libsodium's Argon2id strings, outside
 * the lock.
 */
#include "web/account_store.h"

#include <QFile>
#include <QFileDevice>
#include <QRegularExpression>
#include <QSaveFile>
#include <sodium.h>
#include <sys/stat.h>

#include "settings/stored_file.h"
#include "settings/unreadable_file.h"

namespace vc {
namespace {

// What the file looked like at the last read: a rename gives a new inode, a rewrite a new time.
QByteArray fileStamp(const QString &path) {
    struct stat st {};
    // A file that is missing or cannot be stat'ed stamps as "none", so a file that appears later
    // gives a different stamp and is read.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return "none";
    // The stamp joins inode, size and modification seconds and nanoseconds, for example
    // "42:310:1000.500". A change in any one of them triggers a reread.
    return QByteArray::number(qulonglong(st.st_ino)) + ':' + QByteArray::number(qlonglong(st.st_size)) + ':' +
           QByteArray::number(qlonglong(st.st_mtim.tv_sec)) + '.' + QByteArray::number(qlonglong(st.st_mtim.tv_nsec));
}

// A hash of a password nobody has, checked for names that do not exist so that a wrong name
// costs as much time as a wrong password.
const QByteArray &decoyHash() {
    // The function-local static is built once, safely across threads, so the first lookup of an
    // unknown name pays for the hash and later ones reuse it.
    static const QByteArray hash = AccountStore::hashPassword(QStringLiteral("no such user: decoy password"));
    return hash;
}

// The accounts of the file's text, or why it is no users file.
QString parseAccounts(const QByteArray &bytes, QVector<WebAccount> &out) {
    const QString text = QString::fromUtf8(bytes);
    // Any problem binaryTextProblem reports ends the parse before the lines are looked at.
    if (const QString p = binaryTextProblem(text); !p.isEmpty()) return p;
    const QStringList lines = text.split(u'\n');
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        // Lines ending in CR LF are accepted as well as plain LF.
        if (line.endsWith(u'\r')) line.chop(1);
        if (line.trimmed().isEmpty() || line.startsWith(u'#')) continue;
        const QStringList parts = line.split(u'\t');
        WebAccount a;
        if (parts.size() == 3) {
            a.name = parts[0];
            a.role = webRoleFromName(parts[1]);
            a.hash = parts[2].toUtf8();
        }
        if (parts.size() != 3 || !AccountStore::nameProblem(a.name).isEmpty() || a.role == WebRole::None ||
            !a.hash.startsWith("$argon2"))
            return QStringLiteral("line %1 is no user").arg(i + 1);
        // A name that appears twice also rejects the whole file, so a lookup by name always has
        // exactly one match.
        for (const WebAccount &b : out)
            if (b.name == a.name) return QStringLiteral("line %1 names %2 again").arg(i + 1).arg(a.name);
        out.append(a);
    }
    return {};
}

}  // namespace

// The file name is appended directly to the folder path, so profileFolder must already end with a
// separator.
AccountStore::AccountStore(const QString &profileFolder) : path_(profileFolder + QLatin1String(kFileName)) {
    // Safe to call again; libsodium picks its random source once.
    if (sodium_init() < 0) problem_ = QStringLiteral("libsodium could not start");
}

QString AccountStore::nameProblem(const QString &name) {
    // The pattern is compiled once and anchored at both ends: "ops.admin-2" passes, while "a b" or
    // a 33-character name fails.
    static const QRegularExpression allowed(QStringLiteral("^[A-Za-z0-9._-]{1,32}$"));
    if (!allowed.match(name).hasMatch()) return QStringLiteral("a user name is 1 to 32 letters, digits, '.', '_' or '-'");
    return {};
}

QString AccountStore::passwordProblem(const QString &password) {
    // QString::size counts UTF-16 code units, so a character outside the Basic Multilingual Plane
    // counts as two towards both limits.
    if (password.size() < kMinPasswordLength)
        return QStringLiteral("a password has at least %1 characters").arg(kMinPasswordLength);
    if (password.size() > kMaxPasswordLength)
        return QStringLiteral("a password has at most %1 characters").arg(kMaxPasswordLength);
    return {};
}

// sodium_init is called here as well, because this static function runs without any AccountStore,
// for example when building the decoy hash.
QByteArray AccountStore::hashPassword(const QString &password) {
    if (sodium_init() < 0) return {};
    const QByteArray utf8 = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(out, utf8.constData(), quint64(utf8.size()), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                              crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13) != 0)
        return {};
    // crypto_pwhash_str writes a NUL-terminated string, and QByteArray takes it up to that NUL.
    return QByteArray(out);
}

void AccountStore::refresh() {
    QMutexLocker lock(&mutex_);
    refreshLocked();
}

QString AccountStore::problem() {
    QMutexLocker lock(&mutex_);
    refreshLocked();
    return problem_;
}

void AccountStore::refreshLocked() {
    const QByteArray stamp = fileStamp(path_);
    // read_ forces the first call to read the file even when its stamp matches the empty initial
    // stamp_; after that, only a stamp change causes a reread.
    if (read_ && stamp == stamp_) return;
    read_ = true;
    // The stamp is taken before the read, so a change made during the read gives a new stamp and
    // is read next time.
    stamp_ = stamp;
    accounts_.clear();
    problem_.clear();
    const StoredFile file = readStoredFile(path_, kSettingsFileMaxBytes);
    // A missing file is not an error: it leaves no accounts and no problem.
    if (!file.exists) return;
    QString problem = file.problem;
    QVector<WebAccount> read;
    if (problem.isEmpty()) problem = parseAccounts(file.bytes, read);
    if (!problem.isEmpty()) {
        problem_ = problem;  // no users from a file we cannot trust; kept aside at the next write
        return;
    }
    accounts_ = read;
}

// Names are compared exactly, with case, so "Admin" and "admin" are different users.
int AccountStore::indexOfLocked(const QString &name) const {
    for (int i = 0; i < accounts_.size(); ++i)
        if (accounts_[i].name == name) return i;
    return -1;
}

QVector<WebAccount> AccountStore::accounts() {
    QMutexLocker lock(&mutex_);
    refreshLocked();
    return accounts_;
}

bool AccountStore::hasAdmin() {
    QMutexLocker lock(&mutex_);
    refreshLocked();
    for (const WebAccount &a : accounts_)
        if (a.role == WebRole::Admin) return true;
    return false;
}

WebRole AccountStore::roleOf(const QString &name) {
    QMutexLocker lock(&mutex_);
    refreshLocked();
    const int i = indexOfLocked(name);
    return i < 0 ? WebRole::None : accounts_[i].role;
}

QString AccountStore::writeLocked(const QVector<WebAccount> &accounts) {
    // An unreadable file is moved aside before being overwritten. If the move fails, nothing is
    // written and the error is returned. If the file has vanished meanwhile, the write simply goes
    // ahead.
    if (!problem_.isEmpty() && QFile::exists(path_)) {
        const KeptAside kept = keepUnreadableFile(path_);
        if (kept.keptAs.isEmpty())
            return QStringLiteral("%1 cannot be read (%2) nor moved aside: %3").arg(path_, problem_, kept.error);
        problem_.clear();
    }
    QByteArray text = "# Web console users: name, role, Argon2id hash. Change with vigilcore-headless --add-user.\n";
    for (const WebAccount &a : accounts) text += a.name.toUtf8() + '\t' + webRoleName(a.role).toUtf8() + '\t' + a.hash + '\n';
    QSaveFile out(path_);
    if (!out.open(QIODevice::WriteOnly)) return out.errorString();
    // The temporary file is made owner-only before the hashes are written into it; the permissions
    // are set again on the final path after the commit.
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    out.write(text);
    if (!out.commit()) return out.errorString();
    QFile::setPermissions(path_, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    accounts_ = accounts;
    // Adopting the new list and the stamp of the file just written means the next refresh does not
    // read back this process's own write.
    stamp_ = fileStamp(path_);
    return {};
}

QString AccountStore::add(const QString &name, WebRole role, const QString &password) {
    // Every input check runs before the costly hash, so bad input is refused quickly.
    if (const QString p = nameProblem(name); !p.isEmpty()) return p;
    if (role == WebRole::None) return QStringLiteral("the role is admin or viewer");
    if (const QString p = passwordProblem(password); !p.isEmpty()) return p;
    const QByteArray hash = hashPassword(password);  // slow: outside the lock
    if (hash.isEmpty()) return QStringLiteral("the password could not be hashed");
    QMutexLocker lock(&mutex_);
    refreshLocked();
    // The name is checked against the freshly refreshed list under the lock, so of two adds of the
    // same name, the later one sees the first one's write.
    if (indexOfLocked(name) >= 0) return QStringLiteral("the user %1 exists already").arg(name);
    QVector<WebAccount> next = accounts_;
    next.append(WebAccount{name, role, hash});
    return writeLocked(next);
}

QString AccountStore::setPassword(const QString &name, const QString &password) {
    // The new hash is made before the lock is taken, as in add, so other threads are not held up
    // by hashing.
    if (const QString p = passwordProblem(password); !p.isEmpty()) return p;
    const QByteArray hash = hashPassword(password);
    if (hash.isEmpty()) return QStringLiteral("the password could not be hashed");
    QMutexLocker lock(&mutex_);
    refreshLocked();
    const int i = indexOfLocked(name);
    if (i < 0) return QStringLiteral("there is no user %1").arg(name);
    QVector<WebAccount> next = accounts_;
    next[i].hash = hash;
    return writeLocked(next);
}

QString AccountStore::setRole(const QString &name, WebRole role) {
    if (role == WebRole::None) return QStringLiteral("the role is admin or viewer");
    QMutexLocker lock(&mutex_);
    refreshLocked();
    const int i = indexOfLocked(name);
    if (i < 0) return QStringLiteral("there is no user %1").arg(name);
    QVector<WebAccount> next = accounts_;
    next[i].role = role;
    return writeLocked(next);
}

QString AccountStore::remove(const QString &name) {
    QMutexLocker lock(&mutex_);
    refreshLocked();
    const int i = indexOfLocked(name);
    if (i < 0) return QStringLiteral("there is no user %1").arg(name);
    QVector<WebAccount> next = accounts_;
    next.removeAt(i);
    return writeLocked(next);
}

WebRole AccountStore::check(const QString &name, const QString &password) {
    QByteArray hash;
    WebRole role = WebRole::None;
    {
        QMutexLocker lock(&mutex_);
        refreshLocked();
        // Only the hash and the role are copied under the lock; the slow verification runs after
        // the lock is released.
        const int i = indexOfLocked(name);
        if (i >= 0) {
            hash = accounts_[i].hash;
            role = accounts_[i].role;
        }
    }
    const bool known = !hash.isEmpty();
    // An unknown name is verified against the decoy hash, so it takes as long as a known name; the
    // result is discarded later because known is false.
    if (!known) hash = decoyHash();
    // An empty hash, which can come from a failed decoy, and passwords over the maximum length
    // give None without verifying.
    if (hash.isEmpty() || password.size() > kMaxPasswordLength) return WebRole::None;
    const QByteArray utf8 = password.toUtf8();
    const bool matches = crypto_pwhash_str_verify(hash.constData(), utf8.constData(), quint64(utf8.size())) == 0;
    // Both conditions are needed, so even a password that matches the decoy gives None.
    return known && matches ? role : WebRole::None;
}

}  // namespace vc
