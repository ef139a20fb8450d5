#include "viewer/clip_decoder.h"

#include <QFileInfo>
#include <QTimer>
#include <algorithm>

#include "viewer/clip_file.h"

namespace vc {

namespace {
constexpr int kMaxInFlight = 2;
}

class ClipDecoder::Worker : public QObject {
public:
    Worker(ClipDecoder *owner, std::shared_ptr<std::atomic<int>> inFlight)
        : owner_(owner), inFlight_(std::move(inFlight)), timer_(this) {
        timer_.setSingleShot(true);
        timer_.setTimerType(Qt::PreciseTimer);
        connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
    }

    void open(const QString &file, qint64 startMs) {
        stop();
        file_ = file;
        QString why;
        if (!clip_.open(file, &why)) {
            emit owner_->failed(file, !QFileInfo::exists(file), why);
            return;
        }
        emit owner_->opened(file, clip_.durationMs());
        ClipFrame first;
        if (clip_.seek(startMs, &first)) show(first);
    }

    void close() {
        stop();
        clip_.close();
    }

    void play() {
        if (!clip_.isOpen() || running_) return;
        running_ = true;
        emit owner_->playing(true);
        rebase();
        if (!pending_ && !decodeNext()) return finish();
        schedule();
    }

    void pause() {
        if (!running_) return;
        stop();
    }

    void seek(qint64 ms) {
        if (!clip_.isOpen()) return;
        ClipFrame at;
        pending_.reset();
        if (clip_.seek(ms, &at)) show(at);
        if (running_) {
            rebase();
            if (!decodeNext()) return finish();
            schedule();
        }
    }

    void step() {
        if (!clip_.isOpen()) return;
        stop();
        ClipFrame next;
        if (pending_) {
            next = *pending_;
            pending_.reset();
        } else if (!clip_.next(&next)) {
            emit owner_->ended();
            return;
        }
        show(next);
    }

    void setSpeed(double speed) {
        speed_ = std::clamp(speed, 0.25, 8.0);
        if (running_) {
            rebase();
            schedule();
        }
    }

private:
    void stop() {
        timer_.stop();
        if (running_) {
            running_ = false;
            emit owner_->playing(false);
        }
    }

    void finish() {
        stop();
        emit owner_->ended();
    }

    // The clock restarts from the picture on screen.
    void rebase() {
        clock_.start();
        baseMs_ = shownMs_;
    }

    bool decodeNext() {
        ClipFrame next;
        if (!clip_.next(&next)) return false;
        pending_ = std::make_unique<ClipFrame>(std::move(next));
        return true;
    }

    void schedule() {
        if (!pending_) return;
        const qint64 due = qint64((pending_->ms - baseMs_) / speed_) - clock_.elapsed();
        timer_.start(int(std::clamp<qint64>(due, 0, 10000)));
    }

    void tick() {
        if (!running_ || !pending_) return;
        const std::unique_ptr<ClipFrame> due = std::move(pending_);
        const bool more = decodeNext();
        show(*due, more);  // the last picture is never dropped
        if (!more) return finish();
        schedule();
    }

    // `mayDrop`: a picture of running playback, which a window that is behind may miss.
    void show(const ClipFrame &f, bool mayDrop = false) {
        shownMs_ = f.ms;
        if (mayDrop && inFlight_->load() >= kMaxInFlight) return;
        ++*inFlight_;
        emit owner_->frame(f.image, f.ms);
    }

    ClipDecoder *owner_;
    std::shared_ptr<std::atomic<int>> inFlight_;
    QTimer timer_;
    ClipFile clip_;
    QString file_;
    std::unique_ptr<ClipFrame> pending_;
    QElapsedTimer clock_;
    qint64 baseMs_ = 0;
    qint64 shownMs_ = 0;
    double speed_ = 1.0;
    bool running_ = false;
};

ClipDecoder::ClipDecoder(QObject *parent) : QObject(parent), worker_(new Worker(this, inFlight_)) {
    thread_.setObjectName(QStringLiteral("viewer:clip"));
    worker_->moveToThread(&thread_);
    connect(&thread_, &QThread::finished, worker_, &QObject::deleteLater);
    // Every picture delivered counts down the pictures in flight.
    connect(this, &ClipDecoder::frame, this, [this] { --*inFlight_; });
    thread_.start();
}

ClipDecoder::~ClipDecoder() {
    thread_.quit();
    thread_.wait();
}

void ClipDecoder::open(const QString &file, qint64 startMs) {
    QMetaObject::invokeMethod(worker_, [w = worker_, file, startMs] { w->open(file, startMs); }, Qt::QueuedConnection);
}
void ClipDecoder::close() { QMetaObject::invokeMethod(worker_, [w = worker_] { w->close(); }, Qt::QueuedConnection); }
void ClipDecoder::play() { QMetaObject::invokeMethod(worker_, [w = worker_] { w->play(); }, Qt::QueuedConnection); }
void ClipDecoder::pause() { QMetaObject::invokeMethod(worker_, [w = worker_] { w->pause(); }, Qt::QueuedConnection); }
void ClipDecoder::seek(qint64 ms) { QMetaObject::invokeMethod(worker_, [w = worker_, ms] { w->seek(ms); }, Qt::QueuedConnection); }
void ClipDecoder::step() { QMetaObject::invokeMethod(worker_, [w = worker_] { w->step(); }, Qt::QueuedConnection); }
void ClipDecoder::setSpeed(double speed) {
    QMetaObject::invokeMethod(worker_, [w = worker_, speed] { w->setSpeed(speed); }, Qt::QueuedConnection);
}

}  // namespace vc
