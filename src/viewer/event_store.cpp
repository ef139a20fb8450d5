#include "viewer/event_store.h"

#include <QFileInfo>

#include "eventlog/event_log.h"

namespace vc {

// Lives on the store's thread; every slot runs there.
class EventStore::Worker : public QObject {
public:
    Worker(EventStore *store, const QString &path) : store_(store), path_(path), poll_(this) {
        poll_.setInterval(kPollMs);
        connect(&poll_, &QTimer::timeout, this, [this] { poll(); });
    }

    void start() {
        poll_.start();
        poll();
    }

    // Opens the database when it is not open yet (the viewer may start before the station
    // ever ran); says so when that changes.
    bool ready() {
        if (query_.isOpen()) return true;
        QString error;
        const bool wasMissing = announced_ && !problem_.isEmpty();
        const bool opened = query_.open(path_, &error);
        // The version the first query reads at: a write landing between this query and the
        // first poll is then a change, not the starting point.
        if (opened) version_ = query_.dataVersion();
        const QString problem = opened ? QString() : path_ + QStringLiteral(": ") + error;
        if (problem != problem_ || !announced_) {
            problem_ = problem;
            announced_ = true;
            emit store_->availability(problem);
        }
        // Whoever asked while the database was missing got nothing: what is there now is news.
        if (opened && wasMissing) emit store_->changed();
        return opened;
    }

    void poll() {
        if (!ready()) return;
        const qint64 version = query_.dataVersion();
        if (version < 0) return;
        if (version != version_ && version_ >= 0) emit store_->changed();
        version_ = version;
    }

    EventQuery query_;
    EventStore *store_;
    QString path_;
    QString problem_;
    bool announced_ = false;
    qint64 version_ = -1;
    QTimer poll_;
};

void markGoneFiles(EventRows &rows) {
    for (EventRow &row : rows)
        if (row.hasFile()) row.gone = !QFileInfo::exists(row.file);
}

EventStore::EventStore(const QString &databasePath, QObject *parent)
    : QObject(parent), worker_(new Worker(this, databasePath)) {
    qRegisterMetaType<vc::EventRows>();
    qRegisterMetaType<vc::EventRow>();
    qRegisterMetaType<vc::DayPlan>();
    qRegisterMetaType<vc::RowIds>();
    thread_.setObjectName(QStringLiteral("viewer:db"));
    worker_->moveToThread(&thread_);
    connect(&thread_, &QThread::finished, worker_, &QObject::deleteLater);
    thread_.start();
    QMetaObject::invokeMethod(worker_, [w = worker_] { w->start(); }, Qt::QueuedConnection);
}

EventStore::~EventStore() {
    thread_.quit();
    thread_.wait();
}

void EventStore::requestPage(quint64 request, const EventFilter &filter, const std::optional<EventCursor> &after,
                             int limit) {
    QMetaObject::invokeMethod(worker_, [w = worker_, request, filter, after, limit] {
        EventRows rows;
        RowIds last;
        if (w->ready()) {
            if (!after) last = w->query_.lastRowIds();
            rows = w->query_.page(filter, after, limit);
        }
        markGoneFiles(rows);
        emit w->store_->pageReady(request, rows, last);
    }, Qt::QueuedConnection);
}

void EventStore::requestNewer(quint64 request, const EventFilter &filter, const RowIds &seen, int limit) {
    QMetaObject::invokeMethod(worker_, [w = worker_, request, filter, seen, limit] {
        EventRows rows;
        RowIds last;
        if (w->ready()) {
            last = w->query_.lastRowIds();
            rows = w->query_.newer(filter, seen, limit);
        }
        markGoneFiles(rows);
        emit w->store_->newerReady(request, rows, last);
    }, Qt::QueuedConnection);
}

void EventStore::requestDay(quint64 request, const QDate &day) {
    QMetaObject::invokeMethod(worker_, [w = worker_, request, day] {
        DayPlan plan;
        if (w->ready()) plan = planDay(w->query_.cameraDay(day));
        emit w->store_->dayReady(request, plan);
    }, Qt::QueuedConnection);
}

void EventStore::requestRecording(quint64 request, const EventRow &still) {
    QMetaObject::invokeMethod(worker_, [w = worker_, request, still] {
        EventRow found;
        if (w->ready()) {
            // The alarm writes its still and starts its recording within moments; a
            // recording that ended before the still belongs to an earlier event.
            const QDateTime at = rowTime(still.time);
            const auto recording = w->query_.recordingBefore(still.source, EventLog::timeText(at.addSecs(kStillToRecordingSeconds)));
            if (recording) {
                EventRows one{*recording};
                markGoneFiles(one);
                const EventRow &candidate = one.first();
                // A gone file tells no end: near enough when it started shortly before.
                const QDateTime end = candidate.gone ? rowTime(candidate.time).addSecs(kGoneSpanSeconds)
                                                     : QFileInfo(candidate.file).lastModified();
                if (end >= at.addSecs(-kStillToRecordingSeconds)) found = candidate;
            }
        }
        emit w->store_->recordingReady(request, found);
    }, Qt::QueuedConnection);
}

void EventStore::requestFileCheck(quint64 request, const EventRows &rows) {
    QMetaObject::invokeMethod(worker_, [w = worker_, request, rows] {
        EventRows checked = rows;
        markGoneFiles(checked);
        emit w->store_->filesChecked(request, checked);
    }, Qt::QueuedConnection);
}

}  // namespace vc
