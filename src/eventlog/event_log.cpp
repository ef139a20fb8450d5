/*
 * Lines are shown at once through `lineLogged`, and their rows are numbered with a rising sequence
 * and handed to an EventWriter. Its reports come back through `postHandedOver` to
 * `writerReported`, which turns them into announced lines. Camera rows and deletions not yet
 * written are kept in `pending_`. `oldestCameraRows` merges them with what `reader_` finds in the
 * database, after dropping those the writer reports as written. Failures are announced once per
 * kind through `reported_`, and the flags are reset when the writer reports that it is working
 * again.
 */
#include "eventlog/event_log.h"

#include <QElapsedTimer>
#include <QLocale>
#include <QRegularExpression>
#include <cstdio>

#include "platform/clock.h"
#include "platform/hand_over.h"

namespace vc {
namespace {

// Indexed by the Failure enum's value, so the names follow its order: Open, System, Camera,
// Sensor, Read, Journal, Lost. A new Failure needs its name at the same position, and
// `Failure::Count` is never passed.
const char *failureName(int kind) {
    static const char *names[] = {"open", "System row", "Camera row", "Sensor row", "Camera read", "row journal",
                                  "rows"};
    return names[kind];
}

}  // namespace

// The day as the language writes it short, with two digits for day and month so the lines
// stay aligned: "12/13/26" in English, "13.12.26" in German. The C locale writes English.
static QString shortDateFormat() {
    // The C locale has no usable short format of its own, so it is replaced by US English.
    const QLocale locale = QLocale().language() == QLocale::C ? QLocale(QLocale::English, QLocale::UnitedStates) : QLocale();
    QString format = locale.dateFormat(QLocale::ShortFormat);
    // A lone `d` or `M` that has no `d`, `M` or `y` next to it is doubled. Then `yyyy` becomes
    // `yy`. For example, "M/d/yy" becomes "MM/dd/yy", and "dd.MM.yyyy" becomes "dd.MM.yy".
    static const QRegularExpression single(QStringLiteral("(?<![dMy])([dM])(?![dMy])"));
    format.replace(single, QStringLiteral("\\1\\1"));
    return format.replace(QLatin1String("yyyy"), QLatin1String("yy"));
}

QString LogLine::viewText() const {
    return when.toString(shortDateFormat() + QStringLiteral(" HH:mm:ss")) + QStringLiteral(": ") + marker + u' ' + text;
}

EventLog::EventLog(QObject *parent) : QObject(parent) { qRegisterMetaType<vc::LogLine>(); }

EventLog::~EventLog() = default;

QString EventLog::timeText(const QDateTime &t) {
    return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

void EventLog::open(const QString &path) {
    // Resetting first means the old writer is gone before a new one is made for the same path.
    writer_.reset();  // a database opened before writes what it can, the rest to its journal
    path_ = path;
    // Sequence numbers restart with the new writer, so pending camera rows numbered by the old
    // writer are dropped with them.
    pending_ = PendingCameraRows();
    lastSeq_ = 0;
    writer_ = std::make_unique<EventWriter>(path, queueLimit_, [this](const EventWriter::Report &report) {
        // The report is copied into the posted call, so it outlives the writer's callback.
        postHandedOver(this, [this, report] { writerReported(report); });
    });
}

void EventLog::reopenIfClosed() {
    if (writer_) writer_->retry();
}

bool EventLog::waitUntilWritten(int timeoutMs) {
    return writer_ && writer_->waitUntilWritten(lastSeq_, timeoutMs);
}

qint64 EventLog::enqueue(RowChange change) {
    QElapsedTimer took;
    took.start();
    // The number rises even when there is no writer. Each call therefore returns a distinct
    // sequence number, and `waitUntilWritten` waits for the last one.
    change.seq = ++lastSeq_;
    // Without a writer (before `open`), the row is not kept anywhere; only the failure is
    // announced, once.
    if (writer_) writer_->add(std::move(change));
    else reportFailure(failureOf(change.kind), QStringLiteral("the database is not open"));
    // The measured time includes the failure announcement when there is no writer.
    writeTimes_.add(took.nsecsElapsed());
    return lastSeq_;
}

// Every kind other than System and Sensor counts as a Camera failure, including both kinds of
// Camera deletion.
EventLog::Failure EventLog::failureOf(RowChange::Kind kind) {
    switch (kind) {
    case RowChange::Kind::System:
        return Failure::System;
    case RowChange::Kind::Sensor:
        return Failure::Sensor;
    default:
        return Failure::Camera;
    }
}

void EventLog::writerReported(const EventWriter::Report &r) {
    using Notice = EventWriter::Notice;
    switch (r.notice) {
    case Notice::OpenFailed:
        reportFailure(Failure::Open, r.detail);
        break;
    case Notice::WriteFailed:
    case Notice::RowRefused:
        reportFailure(failureOf(r.kind), r.detail);
        break;
    case Notice::Working:
        // After a recovery, every failure kind may be announced once more.
        for (bool &reported : reported_) reported = false;
        announce(QStringLiteral("Event database: %1 is open again; rows are written from now on").arg(path_),
                 grade::Minor);
        break;
    case Notice::Damaged:
        // An empty detail means the damaged file could not be moved aside, so no kept name is
        // given.
        announce(!r.detail.isEmpty()
                     ? QStringLiteral("Event database: %1 is damaged; kept as %2, a new one is started").arg(path_, r.detail)
                     : QStringLiteral("Event database: %1 is damaged and cannot be moved aside").arg(path_),
                 grade::Error);
        break;
    case Notice::Spilled:
        announce(QStringLiteral("Event database: %1 does not take rows in time; they wait in %2 and are written "
                                "when it does")
                     .arg(path_, r.detail),
                 grade::Warning);
        break;
    case Notice::Replayed:
        announce(QStringLiteral("Event database: %1 rows waiting in %2 are written").arg(r.count).arg(r.detail),
                 grade::Minor);
        break;
    case Notice::JournalDamaged:
        announce(QStringLiteral("Event database: the row journal could not be read to its end; kept as %1, the "
                                "rows before the damage are written")
                     .arg(r.detail.isEmpty() ? QStringLiteral("(not moved)") : r.detail),
                 grade::Error);
        break;
    case Notice::JournalFailed:
        reportFailure(Failure::Journal, r.detail);
        break;
    case Notice::Dropped:
        reportFailure(Failure::Lost, QStringLiteral("neither the database nor its journal takes them; rows are lost"));
        break;
    }
}

void EventLog::reportFailure(Failure kind, const QString &what) {
    // The flag stays set until a Working report clears it, so repeated failures of one kind
    // produce one announcement.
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
    // The line also goes to stderr because it never reaches the database.
    std::fprintf(stderr, "vigilcore: %s\n", text.toLocal8Bit().constData());
    const GradeStyle style = gradeStyle(grade);
    emit lineLogged(LogLine{Clock::now(), style.marker, text, style.color});
}

void EventLog::logLine(const QString &text, int grade) {
    const GradeStyle style = gradeStyle(grade);
    const QDateTime now = Clock::now();
    // The stored message keeps the marker, while the shown line carries the marker separately:
    // both hold the same text.
    const QString msg = style.marker + u' ' + text;
    // The row is queued first, then the line shown; the two carry the same text behind the marker.
    enqueue(RowChange{RowChange::Kind::System, 0, 0, {QString::number(style.storedGrade), timeText(now), msg, timeCode(now)}});
    // Only grade::Protocol lines are flagged as protocol lines.
    emit lineLogged(LogLine{now, style.marker, text, style.color, grade == grade::Protocol});
}

void EventLog::logAlarm(const QString &camera, const QString &type, const QString &file) {
    const QDateTime now = Clock::now();
    const CameraRow row{0, timeText(now), timeCode(now), camera, type, file};
    // The row is recorded under its sequence number, so `oldestCameraRows` lists it before the
    // writer has stored it.
    pending_.added(enqueue(RowChange::cameraRow(row)), row);
}

void EventLog::logSensor(int sensor, const QString &name, const QString &remark) {
    const QDateTime now = Clock::now();
    enqueue(RowChange{RowChange::Kind::Sensor, 0, 0, {timeText(now), timeCode(now), QString::number(sensor), name, remark}});
}

void EventLog::forgetWritten() const {
    // `written()` tells which rows the writer has finished; `pending_` drops them because the
    // database now holds them.
    if (writer_) pending_.written(writer_->written());
}

QVector<CameraRow> EventLog::oldestCameraRows(int limit) const {
    // What the writer has written is forgotten first: read next, it is found in the database.
    forgetWritten();
    QVector<CameraRow> rows;
    QString error;
    // Before the writer has a generation above zero, no read is made and only pending rows are
    // returned. The read asks for extra rows to cover the pending deletions. For example, with a
    // limit of 10 and 3 deletions waiting, 13 rows are read, so 10 can remain after the deletions
    // are applied.
    if (writer_ && writer_->generation() > 0 &&
        !reader_.read(path_, writer_->generation(), limit + pending_.deletionsWaiting(), &rows, &error))
        const_cast<EventLog *>(this)->reportFailure(Failure::Read, error);
    return pending_.oldest(rows, limit);
}

bool EventLog::deleteCameraRow(qint64 id) {
    // A non-negative id is a database rowid and is deleted by id.
    if (id >= 0) {
        pending_.deleted(enqueue(RowChange{RowChange::Kind::DeleteCamera, 0, id, {}}), id);
        return true;
    }
    CameraRow row;
    // A negative id stands for a row held only in `pending_`. If `pending_` does not know the id,
    // nothing is deleted and the call returns false.
    if (!pending_.provisional(id, &row)) return false;
    RowChange change = RowChange::cameraRow(row);
    // An unwritten row has no rowid yet, so the writer deletes it by matching its column values.
    change.kind = RowChange::Kind::DeleteCameraLike;
    pending_.deleted(enqueue(change), id);
    return true;
}

}  // namespace vc
