/*
 * Edits the sources list as raw lines and writes it back atomically, and provides helpers that
 * move credentials in and out of camera URLs. load reads the text with readSourcesText and keeps
 * every line, so comments and blank lines survive. entries, indexOfName and lineOfEntry reparse
 * those lines with parseSourcesList to map an entry's position to its line. append, replace and
 * remove change only the lines in memory, and save writes them to a fresh file of mode 0600 that
 * is renamed over the old one. After a failed load the line list is empty.
 */
#include "camera/sources_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "camera/capture/device_list.h"

namespace vc {
namespace {

bool hasLineBreak(const QString &s) { return s.contains(QLatin1Char('\n')) || s.contains(QLatin1Char('\r')); }

// A line counts as an entry when the same parser that entries() uses finds an entry in that line
// alone.
bool isEntryLine(const QString &raw) { return !parseSourcesList(raw).isEmpty(); }

// The name and URL are trimmed before joining, which matches the trimmed comparison in
// indexOfName.
QString entryLine(const SourceEntry &e) { return e.name.trimmed() + QLatin1Char('=') + e.url.trimmed(); }

bool writeAll(int fd, const QByteArray &data) {
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + done, size_t(data.size() - done));
        // An interrupted write is retried. A write of zero bytes counts as failure, so the loop
        // cannot spin forever.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += n;
    }
    return true;
}

}  // namespace

UrlParts splitUrlCredentials(const QString &url) {
    UrlParts parts;
    parts.address = url;
    // Text without "://" is returned whole as the address, with no user or password.
    if (!url.contains(QLatin1String("://"))) return parts;
    QUrl u(url, QUrl::TolerantMode);
    // Only a "scheme://" address has user information; in any other text a "://" further on
    // is not where joinUrlCredentials would put it back.
    if (!u.isValid() || u.userInfo().isEmpty() || u.scheme().isEmpty() ||
        url.indexOf(QLatin1String("://")) != u.scheme().size())
        return parts;
    parts.user = u.userName(QUrl::FullyDecoded);
    parts.password = u.password(QUrl::FullyDecoded);
    u.setUserInfo(QString());
    parts.address = u.toString(QUrl::FullyEncoded);
    return parts;
}

QString joinUrlCredentials(const QString &address, const QString &user, const QString &password) {
    const int scheme = int(address.indexOf(QLatin1String("://")));
    // With no user, or with "://" at index 0 or not found (-1), the address is returned unchanged.
    if (user.isEmpty() || scheme <= 0) return address;
    // Everything but the unreserved characters is percent-encoded, so a ':' '@' or '/' in
    // a password cannot end the user information early.
    QString info = QString::fromLatin1(QUrl::toPercentEncoding(user));
    if (!password.isEmpty()) info += QLatin1Char(':') + QString::fromLatin1(QUrl::toPercentEncoding(password));
    return address.left(scheme + 3) + info + QLatin1Char('@') + address.mid(scheme + 3);
}

QString withStoredCredentials(const QString &typedAddress, const QString &storedUrl) {
    // An empty field, or an address that already names a user, is saved as typed, so typed
    // credentials take precedence over stored ones.
    if (typedAddress.isEmpty() || !splitUrlCredentials(typedAddress).user.isEmpty()) return typedAddress;
    const UrlParts stored = splitUrlCredentials(storedUrl);
    return joinUrlCredentials(typedAddress, stored.user, stored.password);
}

bool SourcesFile::load() {
    lines_.clear();
    // A list that cannot be read is never edited and saved over (the device scan moves it
    // aside and says so).
    QString problem;
    QString text = readSourcesText(path_, &problem);
    if (!problem.isEmpty()) return false;
    // CRLF is folded to LF before splitting. The empty piece after the final line break is dropped
    // so that save does not add a blank line on each round.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    lines_ = text.split(QLatin1Char('\n'));
    if (!lines_.isEmpty() && lines_.last().isEmpty()) lines_.removeLast();
    return true;
}

QList<SourceEntry> SourcesFile::entries() const {
    QList<SourceEntry> out;
    for (const auto &[name, url] : parseSourcesList(lines_.join(QLatin1Char('\n')))) out.append({name, url});
    return out;
}

int SourcesFile::indexOfName(const QString &name) const {
    const auto list = entries();
    // The stored names are compared against the trimmed name, since entryLine writes names
    // trimmed.
    for (int i = 0; i < list.size(); ++i)
        if (list[i].name == name.trimmed()) return i;
    return -1;
}

int SourcesFile::lineOfEntry(int index) const {
    int seen = -1;
    // Comments and blank lines are skipped and only entry lines are counted; the result is -1 when
    // index is past the last entry.
    for (int line = 0; line < lines_.size(); ++line)
        if (isEntryLine(lines_[line]) && ++seen == index) return line;
    return -1;
}

bool SourcesFile::isValid(const SourceEntry &e) {
    const QString name = e.name.trimmed(), url = e.url.trimmed();
    return !name.isEmpty() && !url.isEmpty() && !name.contains(QLatin1Char('=')) && !name.startsWith(QLatin1Char('#')) &&
           !hasLineBreak(name) && !hasLineBreak(url);
}

bool SourcesFile::append(const SourceEntry &entry) {
    // A duplicate is refused by its name, compared after trimming.
    if (!isValid(entry) || indexOfName(entry.name) >= 0) return false;
    lines_.append(entryLine(entry));
    return true;
}

bool SourcesFile::replace(int index, const SourceEntry &entry) {
    const int line = lineOfEntry(index);
    if (line < 0 || !isValid(entry)) return false;
    const int same = indexOfName(entry.name);
    // An entry may keep its own name, but taking another entry's name is refused.
    if (same >= 0 && same != index) return false;
    lines_[line] = entryLine(entry);
    return true;
}

bool SourcesFile::remove(int index) {
    const int line = lineOfEntry(index);
    if (line < 0) return false;
    // Only the entry's own line is removed; every later entry moves up one position.
    lines_.removeAt(line);
    return true;
}

bool SourcesFile::save(QString *error) const {
    // A new file of mode 0600 beside the old one, flushed, then renamed over it: open()
    // sets the mode whatever the umask allows more of.
    const QString tmp = path_ + QStringLiteral(".new");
    // A leftover ".new" file from an earlier failed save is unlinked first, since O_EXCL would
    // otherwise refuse to create it.
    const QByteArray tmpName = QFile::encodeName(tmp);
    ::unlink(tmpName.constData());
    const int fd = ::open(tmpName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    auto fail = [&](const char *what) {
        if (error) *error = QStringLiteral("%1: %2 (%3)").arg(path_, QLatin1String(what), QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    };
    if (fd < 0) return fail("cannot be written");
    QByteArray data;
    // Every line is written with a CRLF ending, whatever ending it had when read.
    for (const QString &line : lines_) data += line.toUtf8() + "\r\n";
    // fchmod sets exactly 0600 regardless of the umask, and fsync puts the data on disk before the
    // rename can expose the file.
    const bool ok = writeAll(fd, data) && ::fchmod(fd, 0600) == 0 && ::fsync(fd) == 0;
    ::close(fd);
    if (!ok) {
        ::unlink(tmpName.constData());
        return fail("cannot be written");
    }
    // The rename replaces the old file in one step. If it fails, the old list stays and the
    // temporary file is removed.
    if (::rename(tmpName.constData(), QFile::encodeName(path_).constData()) != 0) {
        ::unlink(tmpName.constData());
        return fail("cannot be replaced");
    }
    return true;
}

}  // namespace vc
