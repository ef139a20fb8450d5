/*
 * Runs one thread that owns the SQLite connection and writes queued row changes in order, up to
 * kBatch per transaction. The main thread only pushes into queue_ under lock_. The thread takes
 * the queue whole into inbox_, cuts batch_ from it, and commits. A full queue is spilled to the
 * row journal, which writeSome replays before any new batch, so rows reach the database in the
 * order journal, batch, inbox, queue. Each pass's outcome decides the next step: go on, wait for
 * work, pause, or wait for retry.
 */
#include "eventlog/event_writer.h"

#include <fcntl.h>
#include <pthread.h>
#include <sqlite3.h>
#include <unistd.h>

#include <QFile>
#include <QRandomGenerator>
#include <algorithm>
#include <chrono>

#include "eventlog/event_schema.h"
#include "eventlog/wal_checkpointer.h"
#include "platform/clock.h"

namespace vc {
namespace {

constexpr const char *kJournalMode =
    "PRAGMA journal_mode=WAL;"
    "PRAGMA synchronous=NORMAL;";

// Only the primary result code in the low byte is compared, so extended codes such as
// SQLITE_BUSY_SNAPSHOT count as busy.
bool isBusy(int rc) { return (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED; }
bool isDamage(int rc) { return (rc & 0xff) == SQLITE_CORRUPT || (rc & 0xff) == SQLITE_NOTADB; }
// The database refuses this one row for itself; the rows after it are not held up by it.
bool refusesRow(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_CONSTRAINT || primary == SQLITE_TOOBIG || primary == SQLITE_MISMATCH ||
           primary == SQLITE_RANGE;
}

}  // namespace

EventWriter::EventWriter(const QString &path, int queueLimit, Reporter report)
    : path_(path),
      limit_(std::max(1, queueLimit)),
      report_(std::move(report)),
      journal_(path + QStringLiteral(".pending"), QRandomGenerator::global()->generate64()) {
    thread_ = std::jthread([this] { run(); });
    pthread_setname_np(thread_.native_handle(), "eventlog:writer");
}

EventWriter::~EventWriter() {
    {
        std::lock_guard lock(lock_);
        // stopping_ is set under the lock, so the writer cannot check it and then miss the notify
        // that follows.
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void EventWriter::add(RowChange change) {
    bool dropped = false;
    {
        std::lock_guard lock(lock_);
        // Four times the limit only while the journal fails, sixteen while a spill is slow.
        if (int(queue_.size()) >= (journalBroken_ ? 4 : 16) * limit_) {
            // With a limit of 100, rows arriving while 1600 are queued are dropped, or while 400
            // are queued once the journal is broken. Only the first drop is reported.
            dropped = !droppedTold_;
            droppedTold_ = true;
        } else {
            queue_.push_back(std::move(change));
        }
        // The writer waits for the first row, and spills at the limit.
        if (queue_.size() != 1 && int(queue_.size()) != limit_) return;
    }
    changed_.notify_all();
    if (dropped) tell(Notice::Dropped);
}

void EventWriter::retry() {
    {
        std::lock_guard lock(lock_);
        retryWanted_ = true;
        journalBroken_ = false;
    }
    changed_.notify_all();
}

bool EventWriter::waitUntilWritten(qint64 seq, int timeoutMs) {
    std::unique_lock lock(writtenLock_);
    // The predicate reads the atomic. markWritten stores it under writtenLock_, so a waiter cannot
    // miss the notify.
    return writtenChanged_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return written_.load() >= seq; });
}

void EventWriter::tell(Notice notice, const QString &detail, RowChange::Kind kind, qint64 count) {
    if (report_) report_(Report{notice, detail, kind, count});
}

// ---------------------------------------------------------------------------------------
// The thread

void EventWriter::run() {
    const QString damagedJournal = journal_.recover();
    if (!damagedJournal.isEmpty()) tell(Notice::JournalDamaged, damagedJournal);
    int pauseMs = kFirstPauseMs;
    bool triedFresh = false;  // a damaged database was just replaced: damage again is no file's fault
    for (;;) {
        {
            std::lock_guard lock(lock_);
            if (stopping_) break;
        }
        Outcome outcome = Outcome::Wrote;
        if (!db_) openDatabase(&outcome);
        if (db_ && outcome == Outcome::Wrote) outcome = writeSome();
        // The first Damaged outcome moves the file aside and loops at once to open a fresh
        // database. A second Damaged in a row falls through to waiting for retry.
        if (outcome == Outcome::Damaged && !triedFresh) {
            triedFresh = true;
            moveDamagedAside();
            continue;
        }
        // Any other outcome re-arms the move-aside for a later damage.
        if (outcome != Outcome::Damaged) triedFresh = false;
        switch (outcome) {
        case Outcome::Wrote:
            pauseMs = kFirstPauseMs;
            break;
        case Outcome::Idle:
            wait(Waiting::ForWork, 0);
            break;
        case Outcome::Busy:
            wait(Waiting::ForPause, pauseMs);
            // Busy answers pause 25, 50, 100, 200, 400 and 800 ms, then 1000 ms each time. Any
            // successful write resets the pause to 25 ms.
            pauseMs = std::min(pauseMs * 2, kLongestPauseMs);
            break;
        case Outcome::Damaged:
        case Outcome::Failed:
            wait(Waiting::ForRetry, 0);
            break;
        }
    }
    finish();
    closeDatabase();
}

void EventWriter::wait(Waiting what, int pauseMs) {
    std::unique_lock lock(lock_);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(pauseMs);
    for (;;) {
        if (stopping_) return;
        // A full queue is spilled from whichever wait is active, so rows pile up neither during a
        // pause nor while waiting for retry. A broken journal blocks this until retry() clears the
        // flag.
        if (int(queue_.size()) >= limit_ && !journalBroken_) {
            spill(lock);
            if (what == Waiting::ForWork) return;  // the journal is work
            continue;
        }
        if (what == Waiting::ForWork && !queue_.empty()) return;
        if (what == Waiting::ForRetry && retryWanted_) {
            retryWanted_ = false;
            return;
        }
        if (what == Waiting::ForPause) {
            if (changed_.wait_until(lock, until) == std::cv_status::timeout) return;
        } else {
            changed_.wait(lock);
        }
    }
}

// Called with the lock held; the file is written without it.
void EventWriter::spill(std::unique_lock<std::mutex> &lock) {
    // The journal must receive rows oldest first: the batch (only while the journal is empty),
    // then the inbox, then the queue. The queue is taken under the lock, and the file is written
    // without it.
    std::deque<RowChange> taken;
    taken.swap(queue_);
    lock.unlock();
    QVector<RowChange> queued(inbox_.begin(), inbox_.end());  // the inbox is older than the queue
    inbox_.clear();
    queued.append(QVector<RowChange>(taken.begin(), taken.end()));
    QVector<RowChange> out;
    const bool batchFirst = !journal_.hasRows();  // the batch is older than the rest
    if (batchFirst) out.swap(batch_);
    out += queued;
    QString error;
    const bool kept = journal_.append(out, &error);
    if (kept && !spilledTold_) {
        spilledTold_ = true;
        tell(Notice::Spilled, journal_.path());
    }
    if (!kept) {
        tell(Notice::JournalFailed, error);
        // On failure the batch gets back exactly what it held: out without its queued tail.
        if (batchFirst) batch_ = out.mid(0, out.size() - queued.size());
    }
    lock.lock();
    if (!kept) {
        journalBroken_ = true;
        // The queued rows go back to the inbox, which the writer reads before the queue, so they
        // stay ahead of anything add pushed meanwhile.
        inbox_.assign(queued.begin(), queued.end());
    }
}

// Sets up the connection with a busy time-out, WAL journaling and the current schema. On failure
// it sets *outcome to Busy, Damaged or Failed; only Failed is reported, and only once per run of
// failures, through failing_.
bool EventWriter::openDatabase(Outcome *outcome) {
    // Created owner-only before SQLite sees it: its journal files take the same mode.
    const QByteArray file = QFile::encodeName(path_);
    const int fd = ::open(file.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) ::close(fd);
    sqlite3 *db = nullptr;
    int rc = sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                             nullptr);
    char *err = nullptr;
    if (rc == SQLITE_OK) {
        sqlite3_busy_timeout(db, kBusyTimeoutMs);
        rc = sqlite3_exec(db, kJournalMode, nullptr, nullptr, &err);
    }
    if (rc == SQLITE_OK) rc = migrateEventSchema(db, &err);
    if (rc != SQLITE_OK) {
        const QString error = QString::fromUtf8(err ? err : db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        sqlite3_free(err);
        sqlite3_close(db);
        if (isBusy(rc)) {
            *outcome = Outcome::Busy;
        } else if (isDamage(rc)) {
            *outcome = Outcome::Damaged;
        } else {
            *outcome = Outcome::Failed;
            failing_ = true;
            tell(Notice::OpenFailed, path_ + QStringLiteral(": ") + error);
        }
        return false;
    }
    db_ = db;
    checkpointer_ = std::make_unique<WalCheckpointer>(path_, db_, checkpoints_);
    // generation_ rises on each successful open, so readers can tell that the file may have been
    // replaced.
    ++generation_;
    open_.store(true);
    if (failing_) {
        failing_ = false;
        tell(Notice::Working);
    }
    *outcome = Outcome::Wrote;
    return true;
}

void EventWriter::closeDatabase() {
    // The checkpointer is destroyed before the connection it uses is closed.
    checkpointer_.reset();
    if (db_) sqlite3_close(db_);
    db_ = nullptr;
    open_.store(false);
}

// A damaged database is kept for whoever wants to rescue it, never overwritten.
void EventWriter::moveDamagedAside() {
    closeDatabase();
    const QString aside =
        path_ + QStringLiteral(".corrupt-") + Clock::now().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const bool moved = QFile::rename(path_, aside);
    for (const char *side : {"-wal", "-shm"})
        if (QFile::exists(path_ + QLatin1String(side))) QFile::rename(path_ + QLatin1String(side), aside + QLatin1String(side));
    // An empty detail means the rename failed, and the next open meets the same file.
    tell(Notice::Damaged, moved ? aside : QString());
}

EventWriter::Outcome EventWriter::writeSome() {
    // Journal rows go first. While any remain, each pass commits up to kBatch of them, and no
    // batch or queue row is written.
    if (journal_.hasRows()) {
        const RowJournal::Stretch stretch = journal_.read(kBatch);
        if (!stretch.changes.isEmpty()) {
            const Outcome outcome = commit(stretch.changes);
            if (outcome != Outcome::Wrote) return outcome;
            for (const RowChange &change : stretch.changes) markWritten(change.seq);
            replayedRows_ += stretch.changes.size();
        }
        journal_.replayed(stretch.end);
        if (stretch.damaged) {
            const QString aside = journal_.keepAside();
            tell(Notice::JournalDamaged, aside);
        }
        if (!journal_.hasRows()) {
            tell(Notice::Replayed, journal_.path(), RowChange::Kind::System, replayedRows_);
            replayedRows_ = 0;
            spilledTold_ = false;
        }
        return Outcome::Wrote;
    }
    if (batch_.isEmpty()) {
        // The queue is taken only when the inbox is empty, so the inbox always stays older than
        // the queue.
        if (inbox_.empty()) {
            std::lock_guard lock(lock_);
            inbox_.swap(queue_);
        }
        const int n = std::min<int>(kBatch, int(inbox_.size()));
        batch_ = QVector<RowChange>(inbox_.begin(), inbox_.begin() + n);
        inbox_.erase(inbox_.begin(), inbox_.begin() + n);
    }
    if (batch_.isEmpty()) return Outcome::Idle;
    const Outcome outcome = commit(batch_);
    // On any other outcome the batch stays for the next pass, so the same rows are tried again in
    // the same order.
    if (outcome == Outcome::Wrote) {
        markWritten(batch_.last().seq);
        batch_.clear();
    }
    return outcome;
}

EventWriter::Outcome EventWriter::commit(const QVector<RowChange> &changes) {
    // BEGIN IMMEDIATE takes the write lock at once, so a busy database fails here rather than
    // after some rows were applied.
    int rc = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return failed(rc, changes.first().kind);
    for (const RowChange &change : changes) {
        rc = apply(change);
        if (rc == SQLITE_DONE) continue;
        // A refused row is left out and reported; the rest of the transaction goes on and commits.
        if (refusesRow(rc)) {
            tell(Notice::RowRefused, QString::fromUtf8(sqlite3_errmsg(db_)), change.kind);
            continue;
        }
        const Outcome outcome = failed(rc, change.kind);
        // failed() runs before the rollback, so sqlite3_errmsg still holds the failing row's
        // error.
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        return outcome;
    }
    rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        const Outcome outcome = failed(rc, changes.first().kind);
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        return outcome;
    }
    if (failing_) {
        failing_ = false;
        tell(Notice::Working);
    }
    return Outcome::Wrote;
}

int EventWriter::apply(const RowChange &change) {
    sqlite3_stmt *stmt = nullptr;
    int rc = sqlite3_prepare_v2(db_, RowChange::sql(change.kind), -1, &stmt, nullptr);
    if (rc == SQLITE_OK) {
        if (change.kind == RowChange::Kind::DeleteCamera) {
            sqlite3_bind_int64(stmt, 1, change.id);
        } else {
            for (int i = 0; i < change.values.size(); ++i) {
                const QByteArray utf8 = change.values[i].toUtf8();
                // SQLITE_TRANSIENT makes SQLite copy the text, which is needed because utf8 is
                // gone after this iteration.
                sqlite3_bind_text(stmt, i + 1, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
            }
        }
        rc = sqlite3_step(stmt);
    }
    sqlite3_finalize(stmt);
    return rc;
}

EventWriter::Outcome EventWriter::failed(int rc, RowChange::Kind kind) {
    if (isBusy(rc)) return Outcome::Busy;
    if (isDamage(rc)) return Outcome::Damaged;
    failing_ = true;
    tell(Notice::WriteFailed, QString::fromUtf8(sqlite3_errmsg(db_)), kind);
    return Outcome::Failed;
}

void EventWriter::markWritten(qint64 seq) {
    // Only the writer thread stores written_, so this unlocked check keeps the value rising.
    if (seq <= written_.load()) return;
    {
        std::lock_guard lock(writtenLock_);
        written_.store(seq);
    }
    writtenChanged_.notify_all();
}

// The last go at the end: what the database does not take at once waits in the journal.
void EventWriter::finish() {
    Outcome opened = Outcome::Wrote;
    if (!db_) openDatabase(&opened);  // stopped before the first open: still one go
    if (db_) {
        Outcome outcome;
        // Writes until the journal, batch, inbox and queue are empty, or until the database stops
        // taking rows.
        do outcome = writeSome();
        while (outcome == Outcome::Wrote);
    }
    std::unique_lock lock(lock_);
    if (queue_.empty() && inbox_.empty() && batch_.isEmpty()) return;
    journalBroken_ = false;
    spill(lock);
    // Rows left in the inbox are the ones the journal refused; they are lost, and their count is
    // reported.
    if (!inbox_.empty()) tell(Notice::Dropped, QString(), RowChange::Kind::System, qint64(inbox_.size()));
}

}  // namespace vc
