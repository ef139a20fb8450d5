/*
 * Runs each export on one worker object that lives on the runner's thread, so queued jobs run in
 * turn. Each job gets a shared atomic stop flag, kept in stops_ until the job's finished signal
 * comes back to the runner and removes it; busy() reads that table.
 */
#include "viewer/export_runner.h"

namespace vc {

ExportRunner::ExportRunner(QObject *parent) : QObject(parent), worker_(new QObject) {
    qRegisterMetaType<vc::ExportResult>();
    thread_.setObjectName(QStringLiteral("viewer:export"));
    worker_->moveToThread(&thread_);
    connect(&thread_, &QThread::finished, worker_, &QObject::deleteLater);
    // finished is emitted on the export thread. This lambda runs queued on the runner's own
    // thread, so stops_ is only ever changed there.
    connect(this, &ExportRunner::finished, this, [this](quint64 job) { stops_.remove(job); });
    thread_.start();
}

ExportRunner::~ExportRunner() {
    // Sets every flag. A job still queued finishes at once, marked stopped, and the running one
    // stops after its current file; wait() blocks until all of that is done.
    for (const auto &stop : std::as_const(stops_)) *stop = true;
    thread_.quit();
    thread_.wait();
}

quint64 ExportRunner::start(const EventRows &rows, const QString &folder, const QStringList &kindNames) {
    const quint64 job = nextJob_++;
    auto stop = std::make_shared<std::atomic<bool>>(false);
    stops_.insert(job, stop);
    QMetaObject::invokeMethod(worker_, [this, job, stop, rows, folder, kindNames] {
        // Runs on the export thread; this runner lives until the thread has ended.
        ExportResult result;
        // Stopped before its turn came: nothing is copied.
        if (*stop) result.stopped = true;
        else
            result = exportEvents(rows, folder, kindNames, [this, job, &stop](int done, int total) {
                emit progressed(job, done, total);
                // Asks for more files only while the flag is unset.
                return !*stop;
            });
        emit finished(job, result);
    }, Qt::QueuedConnection);
    return job;
}

void ExportRunner::stop(quint64 job) {
    // value() gives a null pointer for an unknown or finished job, so stopping it does nothing.
    if (const auto stop = stops_.value(job)) *stop = true;
}

}  // namespace vc
