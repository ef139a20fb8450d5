#include "eventlog/event_log.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <cstdio>

#include "eventlog/event_schema.h"
#include "eventlog/wal_checkpointer.h"
#include "platform/clock.h"

namespace vc {
namespace {

constexpr const char *kJournal =
    "PRAGMA journal_mode=WAL;"
    "PRAGMA synchronous=NORMAL;";

const char *failureName(int kind) {
    static const char *names[] = {"open", "System row", "Camera row", "Sensor row", "Camera read"};
    return names[kind];
}

}  // namespace

// The day as the language writes it short, with two digits for day and month so the lines
// stay aligned: "12/13/26" in English, "13.12.26" in German. The C locale writes English.
static QString shortDateFormat() {
    const QLocale locale = QLocale().language() == QLocale::C ? QLocale(QLocale::English, QLocale::UnitedStates) : QLocale();
    QString format = locale.dateFormat(QLocale::ShortFormat);
    static const QRegularExpression single(QStringLiteral("(?<![dMy])([dM])(?![dMy])"));
    format.replace(single, QStringLiteral("\\1\\1"));
    return format.replace(QLatin1String("yyyy"), QLatin1String("yy"));
}

QString LogLine::viewText() const {
    return when.toString(shortDateFormat() + QStringLiteral(" HH:mm:ss")) + QStringLiteral(": ") + marker + u' ' + text;
}

EventLog::EventLog(QObject *parent) : QObject(parent) { qRegisterMetaType<vc::LogLine>(); }

EventLog::~EventLog() { closeDatabase(); }

QString EventLog::timeText(const QDateTime &t) {
    return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

bool EventLog::open(const QString &path) {
    closeDatabase();
    path_ = path;
    QString error;
    Opened result = tryOpen(&error);
    if (result == Opened::Damaged) {
        moveDamagedAside();
        result = tryOpen(&error);
    }
    if (result == Opened::Yes) return true;
    reportFailure(Failure::Open, path + QStringLiteral(": ") + error);
    return false;
}

void EventLog::reopenIfClosed() {
    if (db_ || path_.isEmpty()) return;
    QString error;
    if (tryOpen(&error) != Opened::Yes) return;  // already reported; tried again next tick
    for (bool &reported : reported_) reported = false;
    announce(QStringLiteral("Event database: %1 is open again; rows are written from now on").arg(path_),
             grade::Minor);
}

EventLog::Opened EventLog::tryOpen(QString *error) {
    // Created owner-only before SQLite sees it: its journal files take the same mode.
    const QByteArray file = QFile::encodeName(path_);
    const int fd = ::open(file.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) ::close(fd);
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        *error = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
        sqlite3_close(db);
        return Opened::No;
    }
    sqlite3_busy_timeout(db, 2000);
    char *err = nullptr;
    int rc = sqlite3_exec(db, kJournal, nullptr, nullptr, &err);
    if (rc == SQLITE_OK) rc = migrateEventSchema(db, &err);
    if (rc != SQLITE_OK) {
        *error = QString::fromUtf8(err ? err : sqlite3_errstr(rc));
        sqlite3_free(err);
        sqlite3_close(db);
        return rc == SQLITE_NOTADB || rc == SQLITE_CORRUPT ? Opened::Damaged : Opened::No;
    }
    db_ = db;
    checkpointer_ = std::make_unique<WalCheckpointer>(path_, db_);
    return Opened::Yes;
}

// A damaged database is kept for whoever wants to rescue it, never overwritten.
void EventLog::moveDamagedAside() {
    closeDatabase();
    const QString aside =
        path_ + QStringLiteral(".corrupt-") + Clock::now().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const bool moved = QFile::rename(path_, aside);
    for (const char *journal : {"-wal", "-shm"})
        if (QFile::exists(path_ + QLatin1String(journal))) QFile::rename(path_ + QLatin1String(journal), aside + QLatin1String(journal));
    announce(moved ? QStringLiteral("Event database: %1 is damaged; kept as %2, a new one is started").arg(path_, aside)
                   : QStringLiteral("Event database: %1 is damaged and cannot be moved aside").arg(path_),
             grade::Error);
}

void EventLog::closeDatabase() {
    checkpointer_.reset();
    if (db_) sqlite3_close(db_);
    db_ = nullptr;
}

int EventLog::checkpoints() const { return checkpointer_ ? checkpointer_->checkpoints() : 0; }

void EventLog::reportFailure(Failure kind, const QString &what) {
    bool &done = reported_[int(kind)];
    if (done) return;
    done = true;
    announce(QStringLiteral("Event database: %1 failed (%2); lines are still shown, "
                            "further failures of this kind are not repeated")
                 .arg(QLatin1String(failureName(int(kind))), what),
             grade::Error);
}

// A line about the database itself: shown and printed, never written into it.
void EventLog::announce(const QString &text, int grade) {
    std::fprintf(stderr, "vigilcore: %s\n", text.toLocal8Bit().constData());
    const GradeStyle style = gradeStyle(grade);
    emit lineLogged(LogLine{Clock::now(), style.marker, text, style.color});
}

bool EventLog::exec(Failure kind, const char *sql, const QStringList &values) {
    if (!db_) {
        reportFailure(kind, QStringLiteral("the database is not open"));
        return false;
    }
    QElapsedTimer took;
    took.start();
    sqlite3_stmt *stmt = nullptr;
    int rc = sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr);
    if (rc == SQLITE_OK) {
        for (int i = 0; i < values.size(); ++i) {
            const QByteArray utf8 = values[i].toUtf8();
            sqlite3_bind_text(stmt, i + 1, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        }
        rc = sqlite3_step(stmt);
    }
    sqlite3_finalize(stmt);
    writeTimes_.add(took.nsecsElapsed());
    if ((rc == SQLITE_CORRUPT || rc == SQLITE_NOTADB) && !retryingDamaged_) {
        // Damage found while running: keep the file aside, go on in a fresh one.
        moveDamagedAside();
        QString error;
        if (tryOpen(&error) != Opened::Yes) {
            reportFailure(Failure::Open, path_ + QStringLiteral(": ") + error);
            return false;
        }
        retryingDamaged_ = true;
        const bool done = exec(kind, sql, values);
        retryingDamaged_ = false;
        return done;
    }
    if (rc != SQLITE_DONE && rc != SQLITE_OK) {
        reportFailure(kind, QString::fromUtf8(sqlite3_errmsg(db_)));
        return false;
    }
    return true;
}

void EventLog::Log(const QString &text, int grade) {
    const GradeStyle style = gradeStyle(grade);
    const QDateTime now = Clock::now();
    const QString msg = style.marker + u' ' + text;
    // The row goes first, then the line; the two carry the same text behind the marker.
    exec(Failure::System, "INSERT INTO System (Grade, Time, Msg, TimeCode) VALUES (?, ?, ?, ?)",
         {QString::number(style.storedGrade), timeText(now), msg, timeCode(now)});
    emit lineLogged(LogLine{now, style.marker, text, style.color, grade == grade::Protocol});
}

void EventLog::AlarmLog(const QString &camera, const QString &type, const QString &file) {
    const QDateTime now = Clock::now();
    exec(Failure::Camera,
         "INSERT INTO Camera (Time, TimeCode, Camera, Type, File) VALUES (?, ?, ?, ?, ?)",
         {timeText(now), timeCode(now), camera, type, file});
}

void EventLog::SensorRow(int sensor, const QString &name, const QString &remark) {
    const QDateTime now = Clock::now();
    exec(Failure::Sensor,
         "INSERT INTO Sensor (Time, TimeCode, Sid, Sname, Remarks) VALUES (?, ?, ?, ?, ?)",
         {timeText(now), timeCode(now), QString::number(sensor), name, remark});
}

QVector<CameraRow> EventLog::oldestCameraRows(int limit) const {
    QVector<CameraRow> rows;
    if (!db_) return rows;
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db_,
                           "SELECT rowid, Time, TimeCode, Camera, Type, File FROM Camera "
                           "ORDER BY Time ASC, rowid ASC LIMIT ?",
                           -1, &stmt, nullptr) != SQLITE_OK) {
        const_cast<EventLog *>(this)->reportFailure(Failure::Read, QString::fromUtf8(sqlite3_errmsg(db_)));
        return rows;
    }
    sqlite3_bind_int(stmt, 1, limit);
    auto col = [stmt](int i) {
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, i)));
    };
    while (sqlite3_step(stmt) == SQLITE_ROW)
        rows.append(CameraRow{sqlite3_column_int64(stmt, 0), col(1), col(2), col(3), col(4), col(5)});
    sqlite3_finalize(stmt);
    return rows;
}

bool EventLog::deleteCameraRow(qint64 id) {
    return exec(Failure::Camera, "DELETE FROM Camera WHERE rowid = ?", {QString::number(id)});
}

}  // namespace vc
