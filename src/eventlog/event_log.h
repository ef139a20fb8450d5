#pragma once
// The event log: graded lines for the log view and rows of the event database (tables
// System, Camera and Sensor in Log.db). A failing database never hides a line: the line is
// still shown and the failure is reported once per kind.
#include <QDateTime>
#include <QObject>
#include <QRgb>
#include <QString>
#include <QVector>
#include <memory>

#include "core/camera_rows.h"
#include "core/event_sink.h"
#include "eventlog/log_grade.h"
#include "platform/latency_histogram.h"

struct sqlite3;

namespace vc {

class WalCheckpointer;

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
    explicit EventLog(QObject *parent = nullptr);
    ~EventLog() override;

    // Opens (creating when missing, owner-only) the database with its three tables. A file
    // that is not a database or is damaged is moved aside as "<path>.corrupt-<date>" and a
    // fresh one created. On failure the log goes on without rows and says so once.
    bool open(const QString &path);
    bool isOpen() const { return db_ != nullptr; }
    // Tries again to open the database of the last `open` when it is not open (the storage
    // tick calls it); says so when the rows are back.
    void reopenIfClosed();

    void Log(const QString &text, int grade) override;
    void AlarmLog(const QString &camera, const QString &type, const QString &file) override;
    void SensorRow(int sensor, const QString &name, const QString &remark) override;

    // The storage manager's walk of the Camera table, oldest first.
    QVector<CameraRow> oldestCameraRows(int limit) const override;
    bool deleteCameraRow(qint64 id) override;

    // How long each write to the database (a row added or deleted) held the calling thread:
    // the measure of whether writing on the main thread stays quick enough.
    const LatencyHistogram &writeTimes() const { return writeTimes_; }
    void clearWriteTimes() { writeTimes_.clear(); }
    // Checkpoints of the write-ahead log so far; they run on a thread of their own.
    int checkpoints() const;

    // "YYYY-MM-DD HH:MM:SS.zzz" local time: sorts as text.
    static QString timeText(const QDateTime &t);

signals:
    void lineLogged(const vc::LogLine &line);

private:
    enum class Failure { Open, System, Camera, Sensor, Read, Count };
    enum class Opened { Yes, No, Damaged };
    Opened tryOpen(QString *error);
    void moveDamagedAside();
    void closeDatabase();
    bool exec(Failure kind, const char *sql, const QStringList &values);
    void reportFailure(Failure kind, const QString &what);
    void announce(const QString &text, int grade);

    QString path_;
    sqlite3 *db_ = nullptr;
    std::unique_ptr<WalCheckpointer> checkpointer_;  // while db_ is open
    bool retryingDamaged_ = false;
    bool reported_[int(Failure::Count)] = {};
    LatencyHistogram writeTimes_;
};

}  // namespace vc

Q_DECLARE_METATYPE(vc::LogLine)
