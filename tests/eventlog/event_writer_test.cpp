// The event log's writer thread against a database another program holds, a full queue and
// a journal left behind: no row lost, every row in the order it was logged, the logging
// thread never held.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

#include "eventlog/event_log.h"
#include "eventlog/row_journal.h"
#include "support/camera_table.h"
#include "support/wait.h"

using vc::EventLog;
using vc::LogLine;
using vc::testing::tableRows;
using vc::testing::waitUntil;

namespace {

// Another program's connection holding a write transaction (a backup, an sqlite3 shell).
class WriteHolder {
public:
    explicit WriteHolder(const QString &db) {
        sqlite3_open_v2(db.toUtf8(), &h_, SQLITE_OPEN_READWRITE, nullptr);
        held_ = sqlite3_exec(h_, "BEGIN IMMEDIATE; INSERT INTO System (Grade, Msg) VALUES (0, 'other program');",
                             nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~WriteHolder() {
        release();
        sqlite3_close(h_);
    }
    bool held() const { return held_; }
    void release() {
        if (held_) sqlite3_exec(h_, "COMMIT", nullptr, nullptr, nullptr);
        held_ = false;
    }

private:
    sqlite3 *h_ = nullptr;
    bool held_ = false;
};

QStringList systemMessages(const QString &db) {
    QStringList out;
    for (const QStringList &r : tableRows(db, "SELECT Msg FROM System ORDER BY rowid", 1)) out << r[0];
    return out;
}

QStringList numbered(int from, int count) {
    QStringList out;
    for (int i = from; i < from + count; ++i) out << QStringLiteral("** row %1").arg(i);
    return out;
}

// Logs `count` lines "row <from + i>", letting the event loop run between them, as a
// station's main thread would; the longest single call in ms.
double logRows(EventLog &log, int from, int count, int pauseMs = 0) {
    QElapsedTimer each;
    qint64 longest = 0;
    for (int i = from; i < from + count; ++i) {
        each.start();
        log.logLine(QStringLiteral("row %1").arg(i), 2);
        longest = std::max(longest, each.nsecsElapsed());
        QCoreApplication::processEvents();
        if (pauseMs) QThread::msleep(pauseMs);
    }
    return longest / 1e6;
}

QStringList announced(const QSignalSpy &spy) {
    QStringList out;
    for (const auto &args : spy) out << args[0].value<LogLine>().text;
    return out;
}

class EventWriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        db = dir.filePath("Log.db");
        log = std::make_unique<EventLog>();
    }
    void openLog() {
        log->open(db);
        ASSERT_TRUE(waitUntil([&] { return log->isOpen(); }));
    }
    QTemporaryDir dir;
    QString db;
    std::unique_ptr<EventLog> log;
};

}  // namespace

// The fault: with another connection in a write transaction, each row held the main thread
// for the two-second busy time-out and was then dropped.
TEST_F(EventWriterTest, ABusyDatabaseKeepsEveryRowInOrderAndNeverHoldsTheLogger) {
    openLog();
    log->logLine(QStringLiteral("row 0"), 2);
    ASSERT_TRUE(log->waitUntilWritten());
    WriteHolder other(db);
    ASSERT_TRUE(other.held());
    QElapsedTimer held;
    held.start();
    // Three seconds of rows while the other program holds the database.
    const double longestMs = logRows(*log, 1, 300, 10);
    EXPECT_GE(held.elapsed(), 2500);
    EXPECT_FALSE(log->waitUntilWritten(0)) << "the rows cannot be in yet";
    other.release();
    ASSERT_TRUE(log->waitUntilWritten(5000));
    QStringList expected = numbered(0, 1);
    expected << QStringLiteral("other program") << numbered(1, 300);
    EXPECT_EQ(systemMessages(db), expected);
    EXPECT_LT(longestMs, 20.0) << "a logging call waited for the database";
    EXPECT_LT(log->writeTimes().maxNs() / 1e6, 20.0);
}

TEST_F(EventWriterTest, AFullQueueGoesToTheJournalAndIsReplayedInOrder) {
    log->setQueueLimit(16);
    QSignalSpy spy(log.get(), &EventLog::lineLogged);
    openLog();
    WriteHolder other(db);
    ASSERT_TRUE(other.held());
    logRows(*log, 0, 100);
    // The queue spilled to the journal beside the database at least once.
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(log->journalPath()); }));
    logRows(*log, 100, 100);
    ASSERT_TRUE(waitUntil([&] { return announced(spy).filter(QStringLiteral("wait in")).size() == 1; }));
    other.release();
    ASSERT_TRUE(log->waitUntilWritten(5000))
        << systemMessages(db).size() << " rows written; journal left: " << QFile::exists(log->journalPath());
    QStringList expected{QStringLiteral("other program")};
    expected << numbered(0, 200);
    EXPECT_EQ(systemMessages(db), expected);
    EXPECT_FALSE(QFile::exists(log->journalPath())) << "a replayed journal goes";
    ASSERT_TRUE(waitUntil([&] { return !announced(spy).filter(QStringLiteral("are written")).isEmpty(); }));
}

// A station stopped while another program holds the database leaves its rows in the journal;
// the next start writes them before its own.
TEST_F(EventWriterTest, RowsLeftAtTheEndAreWrittenAtTheNextStart) {
    openLog();
    {
        WriteHolder other(db);
        ASSERT_TRUE(other.held());
        logRows(*log, 0, 20);
        log.reset();
        ASSERT_TRUE(QFile::exists(db + ".pending"));
    }
    log = std::make_unique<EventLog>();
    openLog();
    logRows(*log, 20, 5);
    ASSERT_TRUE(log->waitUntilWritten());
    QStringList expected{QStringLiteral("other program")};
    expected << numbered(0, 25);
    EXPECT_EQ(systemMessages(db), expected);
    EXPECT_FALSE(QFile::exists(db + ".pending"));
}

// A crash leaves a journal whose last record may be cut short: the whole records are written
// at the next start, the file's bytes are kept aside, nothing is written twice.
TEST_F(EventWriterTest, AJournalLeftByACrashIsReplayedAtTheNextStart) {
    struct Case {
        const char *name;
        int cutBytes;  // cut from the end: a record torn by the crash
    } cases[] = {{"whole", 0}, {"torn last record", 7}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir here;
        const QString path = here.filePath("Log.db");
        {
            vc::RowJournal crashed(path + ".pending", 42);
            QVector<vc::RowChange> changes;
            for (int i = 0; i < 30; ++i)
                changes.append(vc::RowChange{vc::RowChange::Kind::System, i + 1, 0,
                                             {"2", "2026-03-07 10:00:00.000", QStringLiteral("** row %1").arg(i), "20260307100000"}});
            changes.append(vc::RowChange{vc::RowChange::Kind::Camera, 31, 0, {"2026-03-07 10:00:00.000", "20260307100000", "3", "M", "V3.avi"}});
            QString error;
            ASSERT_TRUE(crashed.append(changes, &error)) << error.toStdString();
            if (c.cutBytes) {
                QFile f(path + ".pending");
                ASSERT_TRUE(f.open(QIODevice::ReadWrite));
                // The last record, the Camera row, is cut short.
                ASSERT_TRUE(f.resize(f.size() - c.cutBytes));
            }
        }
        const QByteArray leftBytes = [&] {
            QFile f(path + ".pending");
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        EventLog next;
        QSignalSpy spy(&next, &EventLog::lineLogged);
        next.open(path);
        next.logLine(QStringLiteral("after the start"), 2);
        ASSERT_TRUE(next.waitUntilWritten());
        QStringList expected = numbered(0, 30);
        expected << QStringLiteral("** after the start");
        EXPECT_EQ(systemMessages(path), expected);
        EXPECT_EQ(tableRows(path, "SELECT Camera, File FROM Camera", 2).size(), c.cutBytes ? 0 : 1);
        EXPECT_FALSE(QFile::exists(path + ".pending"));
        const QStringList aside = QDir(here.path()).entryList({"Log.db.pending.damaged-*"});
        if (c.cutBytes) {
            ASSERT_EQ(aside.size(), 1);
            QFile kept(here.filePath(aside.first()));
            ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
            EXPECT_EQ(kept.readAll(), leftBytes);
            ASSERT_TRUE(waitUntil([&] { return !announced(spy).filter(QStringLiteral("row journal")).isEmpty(); }));
        } else {
            EXPECT_TRUE(aside.isEmpty());
        }
    }
}

// The storage manager reads the Camera table while its newest rows and deletions still wait
// for the writer: it sees them as if written, and a row it deletes before it is written is
// never written for good.
TEST_F(EventWriterTest, CameraRowsReadWhileTheDatabaseIsHeldShowWhatWasLogged) {
    openLog();
    log->logAlarm("1", "M", "a.avi");
    ASSERT_TRUE(log->waitUntilWritten());
    WriteHolder other(db);
    ASSERT_TRUE(other.held());
    log->logAlarm("2", "P", "b.jpg");
    log->logAlarm("3", "M", "c.avi");
    auto files = [&] {
        QStringList out;
        for (const vc::CameraRow &r : log->oldestCameraRows(10)) out << r.file;
        return out;
    };
    ASSERT_EQ(files(), (QStringList{"a.avi", "b.jpg", "c.avi"}));
    const auto rows = log->oldestCameraRows(10);
    EXPECT_GT(rows[0].id, 0);
    EXPECT_LT(rows[1].id, 0) << "not written yet: a provisional id";
    EXPECT_TRUE(log->deleteCameraRow(rows[0].id));
    EXPECT_TRUE(log->deleteCameraRow(rows[1].id));
    EXPECT_EQ(files(), (QStringList{"c.avi"}));
    EXPECT_EQ(log->oldestCameraRows(10).size(), 1);
    other.release();
    ASSERT_TRUE(log->waitUntilWritten());
    EXPECT_EQ(vc::testing::cameraRows(db), (QList<QStringList>{{"3", "M", "c.avi"}}));
    EXPECT_EQ(files(), (QStringList{"c.avi"}));
}

// A log closed at once after its first rows (a tool, a short test) writes them before it
// goes, even when its thread had not opened the database yet.
TEST_F(EventWriterTest, RowsLoggedRightAfterTheOpenAreWrittenAtTheEnd) {
    for (int round = 0; round < 20; ++round) {
        auto quick = std::make_unique<EventLog>();
        quick->open(db);
        quick->logLine(QStringLiteral("row %1").arg(round), 2);
        quick.reset();
        EXPECT_FALSE(QFile::exists(db + ".pending")) << round;
    }
    EXPECT_EQ(systemMessages(db), numbered(0, 20));
}
