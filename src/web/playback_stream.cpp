#include "web/playback_stream.h"

#include <QMutex>
#include <QThreadPool>
#include <atomic>
#include <deque>

#include "web/playback_pipeline.h"

namespace vc {

namespace {

std::atomic<int> streamsOpen{0};
constexpr int kPlaybackThreads = 2;

}  // namespace

// What the device and the pool's task share. The pipeline is used by the one running task
// only (`running` makes sure there is never a second).
struct PlaybackStream::Shared {
    QString file;
    double requestedStart = 0;
    Limits limits;
    std::unique_ptr<PlaybackPipeline> pipeline;

    QMutex lock;
    std::deque<QByteArray> chunks;   // guarded by lock: made, not yet read
    qint64 frontRead = 0;            // guarded by lock: bytes of chunks.front() already read
    qint64 unread = 0;               // guarded by lock
    bool running = false;            // guarded by lock: a task is queued or at work
    bool ended = false;              // guarded by lock: the pipeline finished or failed
    bool failed = false;             // guarded by lock
    bool cancelled = false;          // guarded by lock: the client left
    QString error;                   // guarded by lock
    double startSeconds = -1;        // guarded by lock
    PlaybackStream *owner = nullptr; // guarded by lock: null once the device is gone
    bool notifyPending = false;      // guarded by lock

    void append(const char *data, int size) {
        QMutexLocker locker(&lock);
        chunks.emplace_back(data, size);
        unread += size;
    }
    void notify() {
        QMutexLocker locker(&lock);
        if (!owner || notifyPending) return;
        notifyPending = true;
        PlaybackStream *target = owner;
        QMetaObject::invokeMethod(target, [target] { target->produced(); }, Qt::QueuedConnection);
    }
};

PlaybackStream::PlaybackStream(const QString &file, double startSeconds, QObject *parent)
    : PlaybackStream(file, startSeconds, Limits{}, parent) {}

PlaybackStream::PlaybackStream(const QString &file, double startSeconds, Limits limits, QObject *parent)
    : QIODevice(parent), shared_(std::make_shared<Shared>()) {
    ++streamsOpen;
    shared_->file = file;
    shared_->requestedStart = startSeconds;
    shared_->limits = limits;
    shared_->owner = this;
    QIODevice::open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    QMutexLocker locker(&shared_->lock);
    startWorkIfLow();
}

PlaybackStream::~PlaybackStream() {
    close();
    --streamsOpen;
}

int PlaybackStream::openCount() { return streamsOpen.load(); }

QThreadPool &PlaybackStream::pool() {
    static QThreadPool *playbackPool = [] {
        auto *p = new QThreadPool;  // lives as long as the process: tasks may outlive any owner
        p->setObjectName(QStringLiteral("web:playback"));
        p->setMaxThreadCount(kPlaybackThreads);
        return p;
    }();
    return *playbackPool;
}

void PlaybackStream::close() {
    {
        QMutexLocker locker(&shared_->lock);
        shared_->cancelled = true;
        shared_->owner = nullptr;
        shared_->chunks.clear();
        shared_->unread = 0;
    }
    QIODevice::close();
}

qint64 PlaybackStream::bytesAvailable() const {
    QMutexLocker locker(&shared_->lock);
    return shared_->unread + QIODevice::bytesAvailable();
}

bool PlaybackStream::atEnd() const {
    QMutexLocker locker(&shared_->lock);
    return shared_->ended && shared_->unread == 0;
}

bool PlaybackStream::failed() const {
    QMutexLocker locker(&shared_->lock);
    return shared_->failed;
}

double PlaybackStream::startSeconds() const {
    QMutexLocker locker(&shared_->lock);
    return shared_->startSeconds;
}

qint64 PlaybackStream::readData(char *data, qint64 maxSize) {
    QMutexLocker locker(&shared_->lock);
    Shared &s = *shared_;
    qint64 copied = 0;
    while (copied < maxSize && !s.chunks.empty()) {
        const QByteArray &front = s.chunks.front();
        const qint64 n = std::min(maxSize - copied, qint64(front.size()) - s.frontRead);
        memcpy(data + copied, front.constData() + s.frontRead, size_t(n));
        copied += n;
        s.frontRead += n;
        if (s.frontRead == front.size()) {
            s.chunks.pop_front();
            s.frontRead = 0;
        }
    }
    s.unread -= copied;
    startWorkIfLow();
    return copied;
}

void PlaybackStream::startWorkIfLow() {
    Shared &s = *shared_;
    if (s.running || s.ended || s.cancelled || s.unread >= s.limits.lowWater) return;
    s.running = true;
    std::shared_ptr<Shared> shared = shared_;
    pool().start([shared] { run(shared); });
}

void PlaybackStream::run(const std::shared_ptr<Shared> &shared) {
    Shared &s = *shared;
    if (!s.pipeline) {
        auto pipeline = std::make_unique<PlaybackPipeline>();
        Shared *target = &s;
        const bool opened = pipeline->open(s.file, s.requestedStart,
                                           [target](const char *data, int size) { target->append(data, size); });
        QMutexLocker locker(&s.lock);
        if (!opened) {
            s.ended = s.failed = true;
            s.error = pipeline->error();
            s.running = false;
            locker.unlock();
            s.notify();
            return;
        }
        s.startSeconds = pipeline->startSeconds();
        s.pipeline = std::move(pipeline);
    }
    bool release = false;  // nothing more will be made: free the file and codecs here, on the pool
    for (;;) {
        {
            QMutexLocker locker(&s.lock);
            // After a cancel `running` stays set: no task starts again, so this one may free
            // the pipeline. At the high-water mark it is cleared, and from then on the next
            // task (started by the client's reads) owns the pipeline, not this one.
            if (s.cancelled) {
                release = true;
                break;
            }
            if (s.unread >= s.limits.highWater) {
                s.running = false;
                break;
            }
        }
        const PlaybackPipeline::Step step = s.pipeline->step();
        if (step != PlaybackPipeline::Step::More) {
            QMutexLocker locker(&s.lock);
            s.ended = true;  // no task starts again either
            s.failed = step == PlaybackPipeline::Step::Failed;
            s.error = s.pipeline->error();
            s.running = false;
            release = true;
            break;
        }
    }
    if (release) s.pipeline.reset();
    s.notify();
}

void PlaybackStream::produced() {
    QString error;
    bool endedNow;
    {
        QMutexLocker locker(&shared_->lock);
        shared_->notifyPending = false;
        error = shared_->failed ? shared_->error : QString();
        endedNow = shared_->ended && shared_->unread == 0;
    }
    if (!error.isEmpty() && errorString() != error) setErrorString(error);
    emit readyRead();
    if (endedNow) emit readChannelFinished();
}

}  // namespace vc
