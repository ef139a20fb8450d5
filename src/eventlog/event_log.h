#pragma once
// The event log: graded lines for the log view and rows of the event database (tables
// System, Camera and Sensor in Log.db). A line is shown at once; its row goes, in the order
// the lines were logged, to the writer thread (EventWriter), so that a busy, locked or
// failing database never holds the main thread and never costs a row: rows wait in memory
// and then in the row journal beside the database until it takes them. Failures are
// reported once per kind.
#include <QDateTime>
#include <QObject>
#include <QRgb>
#include <QString>
#include <QVector>
#include <memory>

#include "core/camera_rows.h"
#include "core/event_sink.h"
#include "eventlog/camera_row_reader.h"
#include "eventlog/event_writer.h"
#include "eventlog/log_grade.h"
#include "eventlog/pending_camera_rows.h"
#include "platform/latency_histogram.h"

namespace vc {

struct LogLine {
    QDateTime when;
    QString marker;  // "-" to "*****", empty for the plain grade
    QString text;
    QRgb color;
    bool protocol = false;  // a server's protocol line (grade::Protocol)
    // "MM/DD/YY HH:MM:SS: " + marker + " " + text, as the log view shows it.
    QString viewText() const;
};

class EventLog : public QObject, public EventSink, public CameraRowIndex {
    Q_OBJECT
public:
    static constexpr int kQueueLimit = 4096;  // rows held in memory before the journal takes them

    explicit EventLog(QObject *parent = nullptr);
    // Rows not yet written are written if the database takes them at once, else kept in the
    // row journal for the next start.
    ~EventLog() override;

    // Opens (creating when missing, owner-only) the database with its three tables, on the
    // writer thread; rows logged from now on go there. A file that is not a database or is
    // damaged is moved aside as "<path>.corrupt-<date>" and a fresh one created. On failure
    // the log goes on showing lines, keeps the rows and says so once.
    void open(const QString &path);
    bool isOpen() const { return writer_ && writer_->isOpen(); }
    // Tries a database that could not be opened or written again (the storage tick calls it);
    // says so when rows are written again.
    void reopenIfClosed();
    // Rows held before the journal takes them; tests set a small number before `open`.
    void setQueueLimit(int rows) { queueLimit_ = rows; }

    void logLine(const QString &text, int grade) override;
    void logAlarm(const QString &camera, const QString &type, const QString &file) override;
    void logSensor(int sensor, const QString &name, const QString &remark) override;

    // The storage manager's walk of the Camera table, oldest first: what the database holds
    // with the changes still on their way applied. Never waits for the writer.
    QVector<CameraRow> oldestCameraRows(int limit) const override;
    // Queued like every change; a row read before it was written is deleted by its values.
    bool deleteCameraRow(qint64 id) override;

    // Blocks until every row logged so far is in the database; false after `timeoutMs`.
    // For tests and tools: the station never waits for its rows.
    bool waitUntilWritten(int timeoutMs = 5000);
    // How long handing each row (added or deleted) to the writer held the calling thread.
    const LatencyHistogram &writeTimes() const { return writeTimes_; }
    void clearWriteTimes() { writeTimes_.clear(); }
    // Checkpoints of the write-ahead log so far; they run on a thread of their own.
    int checkpoints() const { return writer_ ? writer_->checkpoints() : 0; }
    // The row journal beside the database ("Log.db.pending").
    QString journalPath() const { return writer_ ? writer_->journalPath() : QString(); }

    // "YYYY-MM-DD HH:MM:SS.zzz" local time: sorts as text.
    static QString timeText(const QDateTime &t);

signals:
    void lineLogged(const vc::LogLine &line);

private:
    enum class Failure { Open, System, Camera, Sensor, Read, Journal, Lost, Count };
    static Failure failureOf(RowChange::Kind kind);
    qint64 enqueue(RowChange change);
    void writerReported(const EventWriter::Report &report);
    void reportFailure(Failure kind, const QString &what);
    void announce(const QString &text, int grade);
    void forgetWritten() const;

    QString path_;
    int queueLimit_ = kQueueLimit;
    qint64 lastSeq_ = 0;
    std::unique_ptr<EventWriter> writer_;
    mutable CameraRowReader reader_;
    mutable PendingCameraRows pending_;
    bool reported_[int(Failure::Count)] = {};
    LatencyHistogram writeTimes_;
};

}  // namespace vc

Q_DECLARE_METATYPE(vc::LogLine)
