#pragma once
// The browser's database worker: owns the read-only EventQuery on a thread of its own
// ("viewer:db"), answers requests by queued signals and watches the database for the
// station's new rows (PRAGMA data_version, polled every kPollMs): the list follows the
// station within a second. Files of the rows it returns are looked at there too, so a
// rotated-away file arrives marked gone. Every public call is made from the main thread and
// returns at once.
#include <QDate>
#include <QObject>
#include <QString>
#include <QThread>
#include <QTimer>
#include <memory>
#include <optional>

#include "viewer/day_spans.h"
#include "eventlog/event_filter.h"
#include "eventlog/event_query.h"

namespace vc {

class EventStore : public QObject {
    Q_OBJECT
public:
    static constexpr int kPollMs = 250;
    // A still and the recording of the same alarm start this close together.
    static constexpr int kStillToRecordingSeconds = 5;

    explicit EventStore(const QString &databasePath, QObject *parent = nullptr);
    ~EventStore() override;

    // Each request carries a number the answer repeats, so an answer to a request that was
    // overtaken (the filter changed meanwhile) can be told apart and dropped.
    void requestPage(quint64 request, const EventFilter &filter, const std::optional<EventCursor> &after, int limit);
    void requestNewer(quint64 request, const EventFilter &filter, const RowIds &seen, int limit);
    void requestDay(quint64 request, const QDate &day);
    void requestRecording(quint64 request, const EventRow &still);
    // Looks again at the files of `rows` (rotation may have taken some since they were read).
    void requestFileCheck(quint64 request, const EventRows &rows);

signals:
    // `last`: the tables' greatest rowids read just before the rows (for the first page and
    // for new rows; left zero for further pages).
    void pageReady(quint64 request, const vc::EventRows &rows, const vc::RowIds &last);
    void newerReady(quint64 request, const vc::EventRows &rows, const vc::RowIds &last);
    void dayReady(quint64 request, const vc::DayPlan &plan);
    // `recording` is empty (id 0) when the camera recorded nothing around the still.
    void recordingReady(quint64 request, const vc::EventRow &recording);
    void filesChecked(quint64 request, const vc::EventRows &rows);
    // The station committed rows (or the storage manager deleted some).
    void changed();
    // The database could not be opened or read; `problem` empty once it can again.
    void availability(const QString &problem);

private:
    class Worker;
    QThread thread_;
    Worker *worker_;
};

// Sets `gone` on every row whose file no longer exists. File I/O: a worker's job.
void markGoneFiles(EventRows &rows);

}  // namespace vc
