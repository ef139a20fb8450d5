#pragma once
// The one thread that writes the event database ("eventlog:writer"). The main thread hands
// it changes through a bounded queue and never waits for SQLite; the thread writes them in
// order, many to a transaction.
//
// - A database another program holds (a backup, an `sqlite3` shell) answers "busy" or
//   "locked": the rows stay and the thread tries again after a pause that grows from 25 ms
//   to 1 s, until the database takes them. Only this connection has a busy time-out.
// - A database that cannot be opened or written (a missing folder, a read-only file, a full
//   disk) is reported once; the rows stay and are tried again at `retry()` (the storage tick).
// - A damaged database is moved aside as "<path>.corrupt-<date>" and a fresh one started.
// - A queue that reaches its limit is spilled, in order, to the row journal beside the
//   database; the journal is replayed first when the database takes rows again, and at the
//   next start when a crash left it behind. Only when neither the database nor the journal
//   can take rows and the queue has grown to four times its limit (sixteen times while the
//   journal is slow) are new rows dropped, and that is reported once.
//
// The write-ahead log's checkpoints run on the thread of a `WalCheckpointer`, nudged from
// this connection.
#include <QString>
#include <QVector>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "eventlog/row_change.h"
#include "eventlog/row_journal.h"

struct sqlite3;

namespace vc {

class WalCheckpointer;

class EventWriter {
public:
    enum class Notice {
        OpenFailed,      // detail: "<path>: <error>"
        WriteFailed,     // detail: the error; `kind` the change that failed
        RowRefused,      // a row the database refuses for itself is left out; detail: the error
        Working,         // rows are written again after a failure
        Damaged,         // detail: the name the damaged file was given, empty when it stayed
        Spilled,         // rows wait in the journal; detail: its path
        Replayed,        // the journal is in the database; detail: its path; count: rows
        JournalDamaged,  // detail: the copy of the damaged journal
        JournalFailed,   // the journal cannot be written; detail: the error
        Dropped,         // rows are lost: neither the database nor the journal takes them
    };
    struct Report {
        Notice notice;
        QString detail;
        RowChange::Kind kind = RowChange::Kind::System;
        qint64 count = 0;
    };
    // Called on the writer's thread (and on the caller's of `add` for Dropped).
    using Reporter = std::function<void(const Report &)>;

    static constexpr int kBusyTimeoutMs = 100;
    static constexpr int kFirstPauseMs = 25;
    static constexpr int kLongestPauseMs = 1000;
    static constexpr int kBatch = 512;  // changes per transaction

    // Starts the thread, which opens `path` at once.
    EventWriter(const QString &path, int queueLimit, Reporter report);
    // Writes what the database takes at once; the rest goes to the journal for the next start.
    ~EventWriter();
    EventWriter(const EventWriter &) = delete;
    EventWriter &operator=(const EventWriter &) = delete;

    // Queues `change` (its seq set by the caller, rising). Never waits for the database.
    void add(RowChange change);
    // Tries a database that failed again now.
    void retry();

    // The highest seq of this run that is in the database (changes are written in order).
    qint64 written() const { return written_.load(); }
    // Waits until `seq` is written; false after `timeoutMs`. For tests and tools.
    bool waitUntilWritten(qint64 seq, int timeoutMs);
    bool isOpen() const { return open_.load(); }
    // Counts the times the database file was opened: a reader reopens when it changes.
    int generation() const { return generation_.load(); }
    int checkpoints() const { return checkpoints_.load(); }
    const QString &journalPath() const { return journal_.path(); }

private:
    enum class Outcome { Wrote, Idle, Busy, Damaged, Failed };
    enum class Waiting { ForWork, ForPause, ForRetry };
    void run();
    bool openDatabase(Outcome *outcome);
    void closeDatabase();
    void moveDamagedAside();
    Outcome writeSome();
    Outcome commit(const QVector<RowChange> &changes);
    int apply(const RowChange &change);
    Outcome failed(int rc, RowChange::Kind kind);
    void markWritten(qint64 seq);
    void wait(Waiting what, int pauseMs);
    void spill(std::unique_lock<std::mutex> &lock);
    void finish();
    void tell(Notice notice, const QString &detail = QString(), RowChange::Kind kind = RowChange::Kind::System,
              qint64 count = 0);

    const QString path_;
    const int limit_;
    const Reporter report_;

    // The thread's own: the connection, the batch being written, the journal, the state.
    sqlite3 *db_ = nullptr;
    std::unique_ptr<WalCheckpointer> checkpointer_;
    QVector<RowChange> batch_;    // being written: older than the inbox; only while the journal is empty
    std::deque<RowChange> inbox_;  // the queue as last taken whole: older than the queue
    RowJournal journal_;
    bool failing_ = false;         // a failure was reported; the next success says so
    bool spilledTold_ = false;
    qint64 replayedRows_ = 0;

    // Held only for a swap or a push: a writer thread the machine preempts while holding it
    // must not keep the main thread waiting.
    mutable std::mutex lock_;
    std::condition_variable changed_;
    std::deque<RowChange> queue_;  // guarded by lock_
    bool retryWanted_ = false;     // guarded by lock_
    bool stopping_ = false;        // guarded by lock_
    bool journalBroken_ = false;   // guarded by lock_: no spill until the next retry
    bool droppedTold_ = false;     // guarded by lock_

    std::mutex writtenLock_;  // for the waiters of waitUntilWritten
    std::condition_variable writtenChanged_;
    std::atomic<qint64> written_{0};
    std::atomic<bool> open_{false};
    std::atomic<int> generation_{0};
    std::atomic<int> checkpoints_{0};
    std::jthread thread_;  // last: starts once everything it reads exists
};

}  // namespace vc
