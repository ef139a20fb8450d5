// A recording is served only by its row of the event log and only when its file lies inside
// the log folder: a row pointing anywhere else is refused as if it did not exist.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <sqlite3.h>

#include "eventlog/event_schema.h"
#include "web/media_files.h"

namespace vc {
namespace {

// Creates the parent folders and a four-byte file. The open result is not checked.
void touch(const QString &file) {
    QDir().mkpath(QFileInfo(file).path());
    QFile f(file);
    f.open(QIODevice::WriteOnly);
    f.write("RIFF");
}

// A Log.db whose Camera rows name `files` in order (rowid 1, 2, ...).
void writeRows(const QString &database, const QStringList &files) {
    // A fresh database, so the inserted rows get rowids 1, 2 and so on in the order of `files`.
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(database.toUtf8().constData(), &db), SQLITE_OK);
    // Creates the Camera table the inserts below need.
    ASSERT_EQ(migrateEventSchema(db, nullptr), SQLITE_OK);
    for (const QString &file : files) {
        sqlite3_stmt *s = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO Camera (Time, TimeCode, Camera, Type, File) VALUES ('t', 'c', 'V1', 'M', ?)",
                           -1, &s, nullptr);
        const QByteArray f = file.toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the text, so the UTF-8 buffer need only live until
        // the bind returns.
        sqlite3_bind_text(s, 1, f.constData(), -1, SQLITE_TRANSIENT);
        ASSERT_EQ(sqlite3_step(s), SQLITE_DONE);
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
}

TEST(MediaFiles, OnlyARowWhoseFileLiesInsideTheLogFolderIsFound) {
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("log"));
    const QString inside = log + QStringLiteral("/20261214/V1 rec.avi");
    const QString outside = dir.filePath(QStringLiteral("secret.avi"));
    // Catches a containment check done by plain string prefix: "log-old" begins with "log" but
    // lies outside the folder.
    const QString sibling = dir.filePath(QStringLiteral("log-old/x.avi"));  // a name that only begins like the folder
    touch(inside);
    touch(outside);
    touch(sibling);
    const QString link = log + QStringLiteral("/20261214/link.avi");
    ASSERT_TRUE(QFile::link(outside, link));
    const QString dotted = log + QStringLiteral("/../secret.avi");
    const QString database = dir.filePath(QStringLiteral("Log.db"));
    writeRows(database, {inside, outside, link, dotted, sibling, log + QStringLiteral("/gone.avi"),
                         QStringLiteral("20261214/V1 rec.avi"), QStringLiteral("/etc/passwd")});

    struct Case {
        qint64 row;
        MediaFile::Outcome outcome;
        int status;
    };
    using O = MediaFile::Outcome;
    // Row 1 is the only file served. Rows 2 to 5 and 8 lie outside once resolved: the file itself,
    // the symlink to it, the ".." path, the sibling folder and /etc/passwd. Rows 6 and 7 are
    // Missing: the gone file and the relative path. Rows 9 and -1 do not exist.
    const Case cases[] = {{1, O::Found, 200},   {2, O::Outside, 404}, {3, O::Outside, 404}, {4, O::Outside, 404},
                          {5, O::Outside, 404}, {6, O::Missing, 404}, {7, O::Missing, 404}, {8, O::Outside, 404},
                          {9, O::NoSuchRow, 404}, {-1, O::NoSuchRow, 404}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.row);
        const MediaFile m = findMediaFile(database, c.row, {log});
        EXPECT_EQ(m.outcome, c.outcome) << m.error.toStdString();
        // Every outcome but Found maps to 404, so a client cannot tell a foreign file from a
        // missing row.
        EXPECT_EQ(m.httpStatus(), c.status);
        // A path is set exactly when the file is found.
        EXPECT_EQ(m.found(), !m.path.isEmpty());
    }
    // The path returned is the canonical one.
    EXPECT_EQ(findMediaFile(database, 1, {log}).path, QFileInfo(inside).canonicalFilePath());
    // With no log folder given, even the good row counts as Outside.
    EXPECT_EQ(findMediaFile(database, 1, {}).outcome, O::Outside) << "no log folder: nothing is served";
}

TEST(MediaFiles, AMissingDatabaseIsAnErrorNotAFile) {
    QTemporaryDir dir;
    // A database that cannot be opened is a server-side failure (503 with a message), not a 404.
    const MediaFile m = findMediaFile(dir.filePath(QStringLiteral("none/Log.db")), 1, {dir.path()});
    EXPECT_EQ(m.outcome, MediaFile::Outcome::DatabaseError);
    EXPECT_EQ(m.httpStatus(), 503);
    EXPECT_FALSE(m.error.isEmpty());
}

}  // namespace
}  // namespace vc
