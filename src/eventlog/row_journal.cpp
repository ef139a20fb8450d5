/*
 * Stores row changes as framed records in an append-only file and reads them back in stretches for
 * replay. append encodes each change with this run's id and writes the whole batch at once. read
 * walks forward from replayFrom_ and stops at the first record whose header, length, checksum or
 * contents do not hold. replayed advances replayFrom_ and removes the file once replay reaches its
 * end, and recover, run at start, finds the readable prefix and cuts any damaged tail off after
 * copying the file aside.
 */
#include "eventlog/row_journal.h"

#include <QDataStream>
#include <QFile>
#include <QFileInfo>

#include "platform/clock.h"

namespace vc {
namespace {

constexpr qint64 kHeaderBytes = 12;            // payload length (4), checksum (8)
constexpr quint32 kMostPayload = 1 << 24;       // far above any row: a larger length is damage

// FNV-1a: enough to tell a torn or damaged record from a whole one.
quint64 checksum(const QByteArray &bytes) {
    quint64 h = 1469598103934665603ull;
    for (const char c : bytes) {
        h ^= quint8(c);
        h *= 1099511628211ull;
    }
    return h;
}

QByteArray encode(const RowChange &change, quint64 runId) {
    QByteArray payload;
    QDataStream out(&payload, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    // The run id comes first so read can tell this run's records from those a crashed run left,
    // and the kind is stored as one byte.
    out << runId << change.seq << quint8(change.kind) << change.id << change.values;
    QByteArray record;
    QDataStream head(&record, QIODevice::WriteOnly);
    // The header is the payload's length and then its checksum, 4 + 8 = 12 bytes as kHeaderBytes
    // expects, and read decodes it with the same QDataStream byte order.
    head << quint32(payload.size()) << checksum(payload);
    return record + payload;
}

}  // namespace

RowJournal::RowJournal(const QString &path, quint64 runId) : path_(path), runId_(runId) {}

bool RowJournal::hasRows() const { return QFileInfo(path_).size() > replayFrom_; }

bool RowJournal::append(const QVector<RowChange> &changes, QString *error) {
    QFile file(path_);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        *error = file.errorString();
        return false;
    }
    const qint64 before = file.size();
    QByteArray bytes;
    for (const RowChange &change : changes) bytes += encode(change, runId_);
    // Flushed to the system, not synced: the journal outlives the station, not the machine.
    const bool written = file.write(bytes) == bytes.size() && file.flush();
    if (!written) {
        *error = file.errorString();
        // Cut back what did not get out whole, so the file stays readable.
        file.resize(before);
    }
    return written;
}

RowJournal::Stretch RowJournal::read(int most) const {
    Stretch stretch;
    // When nothing can be read, end stays at the replay position, so passing it to replayed moves
    // nothing.
    stretch.end = replayFrom_;
    QFile file(path_);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(replayFrom_)) return stretch;
    while (stretch.changes.size() < most && !file.atEnd()) {
        const QByteArray head = file.read(kHeaderBytes);
        QDataStream headIn(head);
        quint32 length = 0;
        quint64 sum = 0;
        headIn >> length >> sum;
        // The payload is read only when the header is whole and its length is within kMostPayload;
        // otherwise the empty array fails the size check below.
        const QByteArray payload = head.size() == kHeaderBytes && length <= kMostPayload ? file.read(length) : QByteArray();
        if (head.size() < kHeaderBytes || length > kMostPayload || payload.size() != qsizetype(length) ||
            checksum(payload) != sum) {
            stretch.damaged = true;
            break;
        }
        QDataStream in(payload);
        in.setVersion(QDataStream::Qt_6_0);
        quint64 runId = 0;
        quint8 kind = 0;
        RowChange change;
        in >> runId >> change.seq >> kind >> change.id >> change.values;
        if (in.status() != QDataStream::Ok || !RowChange::isKind(kind)) {
            stretch.damaged = true;
            break;
        }
        change.kind = RowChange::Kind(kind);
        // A record from another run keeps its place in the order but has its seq cleared: 0 marks
        // it as not asked for in this run.
        if (runId != runId_) change.seq = 0;
        stretch.changes.append(change);
        // end moves only past whole records, so the next read starts again at the record that
        // failed.
        stretch.end = file.pos();
    }
    return stretch;
}

void RowJournal::replayed(qint64 end) {
    replayFrom_ = end;
    // Records appended after this stretch keep the file. Only when replay has reached the file's
    // end is it removed and the position reset to 0.
    if (QFileInfo(path_).size() > replayFrom_) return;
    QFile::remove(path_);
    replayFrom_ = 0;
}

QString RowJournal::recover() {
    replayFrom_ = 0;
    if (!QFile::exists(path_)) return QString();
    Stretch whole;
    // Reads stretches of 1024 until one comes back empty and whole; setting replayFrom_ to each
    // end makes the next read continue from there.
    for (Stretch s = read(1024); !s.changes.isEmpty() || s.damaged; s = read(1024)) {
        whole.end = s.end;
        replayFrom_ = s.end;
        if (s.damaged) {
            whole.damaged = true;
            break;
        }
    }
    // Recovery only measures the file, so replay still starts from its beginning.
    replayFrom_ = 0;
    if (!whole.damaged) return QString();
    // The whole file is kept as it was; the journal goes on with the records that read well.
    const QString aside =
        path_ + QStringLiteral(".damaged-") + Clock::now().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    if (!QFile::copy(path_, aside)) return QString();
    QFile file(path_);
    // Cutting the file to whole.end drops the unreadable tail, so the next append follows the last
    // good record.
    if (file.open(QIODevice::ReadWrite)) file.resize(whole.end);
    return aside;
}

QString RowJournal::keepAside() {
    const QString aside =
        path_ + QStringLiteral(".damaged-") + Clock::now().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const bool moved = QFile::rename(path_, aside);
    replayFrom_ = 0;
    return moved ? aside : QString();
}

}  // namespace vc
