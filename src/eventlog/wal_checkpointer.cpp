#include "eventlog/wal_checkpointer.h"

#include <pthread.h>
#include <sqlite3.h>

#include <QFile>

namespace vc {
namespace {

int walHook(void *checkpointer, sqlite3 *, const char *, int pages) {
    if (pages >= WalCheckpointer::kPages) static_cast<WalCheckpointer *>(checkpointer)->nudge();
    return SQLITE_OK;
}

int readMode(void *mode, int columns, char **values, char **) {
    if (columns > 0 && values[0]) *static_cast<QByteArray *>(mode) = values[0];
    return SQLITE_OK;
}

}  // namespace

WalCheckpointer::WalCheckpointer(const QString &path, sqlite3 *writer, std::atomic<int> &done)
    : path_(path), writer_(writer), done_(done) {
    // Installing a hook of our own takes the writer's automatic checkpoints off.
    sqlite3_wal_hook(writer_, walHook, this);
    thread_ = std::jthread([this] { run(); });
    pthread_setname_np(thread_.native_handle(), "eventlog:ckpt");
}

WalCheckpointer::~WalCheckpointer() {
    sqlite3_wal_hook(writer_, nullptr, nullptr);
    state_.store(Ending);
    state_.notify_one();
}

void WalCheckpointer::nudge() {
    int idle = Idle;
    if (state_.compare_exchange_strong(idle, Wanted)) state_.notify_one();
}

void WalCheckpointer::run() {
    sqlite3 *db = nullptr;
    QByteArray journalMode;
    for (;;) {
        state_.wait(Idle);
        // Ending is final: a nudge never turns it back into Wanted.
        int wanted = Wanted;
        if (!state_.compare_exchange_strong(wanted, Idle)) break;
        const QByteArray file = QFile::encodeName(path_);
        if (!db && sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            sqlite3_close(db);
            db = nullptr;
            continue;  // tried again at the next nudge; the log only grows meanwhile
        }
        // A connection finds the log when it first reads the database.
        if (journalMode.isEmpty()) sqlite3_exec(db, "PRAGMA journal_mode", readMode, &journalMode, nullptr);
        // Passive: copies what no reader still needs, never waits for the writer.
        int logFrames = -1;
        if (sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, &logFrames, nullptr) == SQLITE_OK &&
            logFrames >= 0)
            ++done_;
    }
    sqlite3_close(db);
}

}  // namespace vc
