#pragma once
// Runs exports one after another on a thread of its own ("viewer:export"): a long copy holds
// up neither the window nor the thread pool that reads stills and thumbnails. Each export is
// a numbered job; its progress and result come back by queued signal, so whoever waits for
// them (an export dialog) may go away meanwhile. Destroying the runner stops the running
// export after its current file and waits for that. Main thread.
#include <QObject>
#include <QHash>
#include <QThread>
#include <atomic>
#include <memory>

#include "viewer/event_export.h"

namespace vc {

class ExportRunner : public QObject {
    Q_OBJECT
public:
    explicit ExportRunner(QObject *parent = nullptr);
    ~ExportRunner() override;

    // Queues the export of `rows` to `folder`; the number returned is the job's.
    quint64 start(const EventRows &rows, const QString &folder, const QStringList &kindNames);
    // Stops `job` after the file it is copying; its `finished` still comes (stopped set).
    void stop(quint64 job);
    bool busy() const { return !stops_.isEmpty(); }

signals:
    void progressed(quint64 job, int done, int total);
    void finished(quint64 job, const vc::ExportResult &result);

private:
    QThread thread_;
    QObject *worker_;
    quint64 nextJob_ = 1;
    QHash<quint64, std::shared_ptr<std::atomic<bool>>> stops_;  // the jobs not finished yet
};

}  // namespace vc
