#pragma once
// Folds the event database's write-ahead log back into the database on a thread of its own
// ("eventlog:ckpt"), through a connection of its own. A checkpoint copies pages and syncs
// both files to the disk, which can take a tenth of a second while cameras record; the
// writer thread ("eventlog:writer") keeps only its appends to the log, which never sync. The
// writer's connection has its own automatic checkpoints off and nudges this one from its
// WAL hook once the log has grown past kPages.
#include <QString>
#include <atomic>
#include <thread>

struct sqlite3;

namespace vc {

class WalCheckpointer {
public:
    static constexpr int kPages = 1000;  // SQLite's own automatic checkpoint size

    // `path`: the database file; the writer's connection `writer` is open in WAL mode.
    // `done` counts the checkpoints; it outlives this checkpointer.
    WalCheckpointer(const QString &path, sqlite3 *writer, std::atomic<int> &done);
    // Ends the thread after a checkpoint under way. The writer's hook is taken off.
    ~WalCheckpointer();
    WalCheckpointer(const WalCheckpointer &) = delete;
    WalCheckpointer &operator=(const WalCheckpointer &) = delete;

    // Asks for a checkpoint soon. Any thread; never waits.
    void nudge();
    // Checkpoints done so far.
    int checkpoints() const { return done_.load(); }

private:
    enum State : int { Idle, Wanted, Ending };
    void run();

    const QString path_;
    sqlite3 *const writer_;
    std::atomic<int> state_{Idle};
    std::atomic<int> &done_;
    std::jthread thread_;  // last: starts once everything it reads exists
};

}  // namespace vc
