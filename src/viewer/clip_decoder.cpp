/*
 * Runs clip playback on a worker thread. Each public ClipDecoder command posts a lambda to a
 * Worker that lives in thread_ and owns the ClipFile, a single-shot precise timer and the playback
 * clock. The worker keeps at most one decoded frame ahead in pending_ and times the timer to that
 * frame's timestamp divided by the speed; each tick shows the frame and decodes the next. Results
 * return by queued calls on the owner, checked against its clip_ so that events about a replaced
 * clip are dropped. inFlight_ is shared by both threads and counts pictures posted but not yet
 * delivered.
 */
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

    // stop() comes first so a running timer cannot tick against the new file. clip_ takes the
    // number the owner assigned, so every later tell carries it.
    void open(quint64 clip, const QString &file, qint64 startMs) {
        stop();
        clip_ = clip;
        pending_.reset();
        QString why;
        if (!file_.open(file, &why)) {
            // Existence is checked after the failure so `failed` can tell a deleted file from one
            // that will not play.
            const bool gone = !QFileInfo::exists(file);
            tell([file, gone, why](ClipDecoder *d) { emit d->failed(file, gone, why); });
            return;
        }
        const qint64 duration = file_.durationMs();
        tell([file, duration](ClipDecoder *d) { emit d->opened(file, duration); });
        ClipFrame first;
        // The clip opens paused on the frame found at startMs; nothing is scheduled.
        if (file_.seek(startMs, &first)) show(first);
    }

    void close(quint64 clip) {
        stop();
        clip_ = clip;
        pending_.reset();
        file_.close();
    }

    void play() {
        if (!file_.isOpen() || running_) return;
        running_ = true;
        tellPlaying(true);
        rebase();
        // A frame already pending from an earlier pause is kept. Otherwise one is decoded, and a
        // clip with no frame left ends at once.
        if (!pending_ && !decodeNext()) return finish();
        schedule();
    }

    void pause() {
        if (!running_) return;
        stop();
    }

    void seek(qint64 ms) {
        if (!file_.isOpen()) return;
        ClipFrame at;
        // The pending frame belongs to the old position, so it is dropped.
        pending_.reset();
        if (file_.seek(ms, &at)) show(at);
        if (running_) {
            // show() has just set shownMs_ to the sought frame, so the clock restarts from there.
            rebase();
            if (!decodeNext()) return finish();
            schedule();
        }
    }

    void step() {
        if (!file_.isOpen()) return;
        stop();
        ClipFrame next;
        // The pending frame is the next in order, so it is shown before anything more is read from
        // the file.
        if (pending_) {
            next = *pending_;
            pending_.reset();
        } else if (!file_.next(&next)) {
            tell([](ClipDecoder *d) { emit d->ended(); });
            return;
        }
        show(next);
    }

    void setSpeed(double speed) {
        speed_ = std::clamp(speed, 0.25, 8.0);
        if (running_) {
            // Rebasing from the picture on screen makes only the frames still to come follow the
            // new speed.
            rebase();
            schedule();
        }
    }

private:
    // Hands `event` to the main thread, where it is dropped when the clip it is about has
    // been closed or replaced meanwhile: a picture or an end of a clip that is gone never
    // reaches the player.
    template <class Event>
    void tell(Event event) {
        QMetaObject::invokeMethod(owner_, [owner = owner_, clip = clip_, event] {
            // `clip` was captured when the worker told; owner->clip_ is read on the main thread
            // after any newer open or close.
            if (clip == owner->clip_) event(owner);
        }, Qt::QueuedConnection);
    }
    // Whether the thread plays is told whichever clip it is about.
    void tellPlaying(bool on) {
        QMetaObject::invokeMethod(owner_, [owner = owner_, on] { emit owner->playing(on); }, Qt::QueuedConnection);
    }

    void stop() {
        timer_.stop();
        if (running_) {
            running_ = false;
            tellPlaying(false);
        }
    }

    void finish() {
        stop();
        tell([](ClipDecoder *d) { emit d->ended(); });
    }

    // The clock restarts from the picture on screen.
    void rebase() {
        clock_.start();
        baseMs_ = shownMs_;
    }

    bool decodeNext() {
        ClipFrame next;
        if (!file_.next(&next)) return false;
        pending_ = std::make_unique<ClipFrame>(std::move(next));
        return true;
    }

    void schedule() {
        if (!pending_) return;
        // For example, with a pending frame at 2000 ms, baseMs_ 1000 and speed 2 the frame is due
        // 500 ms after rebase; if 120 ms have passed, the timer runs 380 ms. A late frame fires at
        // once, and no wait exceeds 10 s.
        const qint64 due = qint64((pending_->ms - baseMs_) / speed_) - clock_.elapsed();
        timer_.start(int(std::clamp<qint64>(due, 0, 10000)));
    }

    void tick() {
        if (!running_ || !pending_) return;
        // Taken out of pending_ before decodeNext refills it.
        const std::unique_ptr<ClipFrame> due = std::move(pending_);
        const bool more = decodeNext();
        show(*due, more);  // the last picture is never dropped
        if (!more) return finish();
        schedule();
    }

    // `mayDrop`: a picture of running playback, which a window that is behind may miss.
    void show(const ClipFrame &f, bool mayDrop = false) {
        // Set even when the picture is dropped, so rebase and seek follow playback rather than the
        // window.
        shownMs_ = f.ms;
        // With two pictures still queued, a frame of running playback is skipped, while a paused,
        // stepped or sought picture is always sent.
        if (mayDrop && inFlight_->load() >= kMaxInFlight) return;
        ++*inFlight_;
        QMetaObject::invokeMethod(owner_, [owner = owner_, clip = clip_, image = f.image, ms = f.ms] {
            // Decremented even for a stale clip, so the count returns to zero.
            --*owner->inFlight_;  // delivered, shown or not
            if (clip == owner->clip_) emit owner->frame(image, ms);
        }, Qt::QueuedConnection);
    }

    ClipDecoder *owner_;  // lives until this thread has ended
    std::shared_ptr<std::atomic<int>> inFlight_;
    QTimer timer_;
    ClipFile file_;
    quint64 clip_ = 0;  // the number of the clip opened (or closed) last
    std::unique_ptr<ClipFrame> pending_;
    QElapsedTimer clock_;
    qint64 baseMs_ = 0;
    qint64 shownMs_ = 0;
    double speed_ = 1.0;
    bool running_ = false;
};

// inFlight_ is declared before worker_, so the counter exists when the worker is built with it.
ClipDecoder::ClipDecoder(QObject *parent) : QObject(parent), worker_(new Worker(this, inFlight_)) {
    thread_.setObjectName(QStringLiteral("viewer:clip"));
    // The worker has no parent, which lets it move to the thread; it is deleted once the thread
    // finishes.
    worker_->moveToThread(&thread_);
    connect(&thread_, &QThread::finished, worker_, &QObject::deleteLater);
    thread_.start();
}

ClipDecoder::~ClipDecoder() {
    // The thread is stopped and joined before the members go, since the worker holds a raw pointer
    // to this object.
    thread_.quit();
    thread_.wait();
}

void ClipDecoder::open(const QString &file, qint64 startMs) {
    // clip_ is bumped here, on the main thread, at posting time, so worker events about the older
    // clip that are already queued are dropped when they arrive.
    QMetaObject::invokeMethod(worker_, [w = worker_, clip = ++clip_, file, startMs] { w->open(clip, file, startMs); },
                              Qt::QueuedConnection);
}
void ClipDecoder::close() {
    QMetaObject::invokeMethod(worker_, [w = worker_, clip = ++clip_] { w->close(clip); }, Qt::QueuedConnection);
}
void ClipDecoder::play() { QMetaObject::invokeMethod(worker_, [w = worker_] { w->play(); }, Qt::QueuedConnection); }
void ClipDecoder::pause() { QMetaObject::invokeMethod(worker_, [w = worker_] { w->pause(); }, Qt::QueuedConnection); }
void ClipDecoder::seek(qint64 ms) { QMetaObject::invokeMethod(worker_, [w = worker_, ms] { w->seek(ms); }, Qt::QueuedConnection); }
void ClipDecoder::step() { QMetaObject::invokeMethod(worker_, [w = worker_] { w->step(); }, Qt::QueuedConnection); }
void ClipDecoder::setSpeed(double speed) {
    QMetaObject::invokeMethod(worker_, [w = worker_, speed] { w->setSpeed(speed); }, Qt::QueuedConnection);
}

}  // namespace vc
