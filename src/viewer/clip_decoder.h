#pragma once
// Plays a recording: decodes on a thread of its own ("viewer:clip") and hands pictures to
// the main thread by queued signal, paced by the clip's timestamps and the chosen speed.
// Commands are posted to the thread and return at once. A picture is not sent while two
// are still undelivered: a busy window drops frames rather than falling behind. Every clip
// opened gets a number; what the thread tells about an earlier one arrives no more.
#include <QElapsedTimer>
#include <QImage>
#include <QObject>
#include <QThread>
#include <atomic>
#include <memory>

namespace vc {

class ClipDecoder : public QObject {
    Q_OBJECT
public:
    explicit ClipDecoder(QObject *parent = nullptr);
    ~ClipDecoder() override;

    // Opens `file` paused on the frame at `startMs`; `opened` or `failed` follows.
    void open(const QString &file, qint64 startMs = 0);
    void close();
    void play();
    void pause();
    void seek(qint64 ms);
    // One frame on, paused.
    void step();
    // 0.25 to 8 times real time.
    void setSpeed(double speed);

signals:
    void opened(const QString &file, qint64 durationMs);
    // `gone`: the file no longer exists (rotated away); otherwise it cannot be played.
    void failed(const QString &file, bool gone, const QString &why);
    void frame(const QImage &image, qint64 ms);
    void playing(bool on);
    void ended();

private:
    class Worker;

    // Before worker_, which is built with it.
    std::shared_ptr<std::atomic<int>> inFlight_ = std::make_shared<std::atomic<int>>(0);
    quint64 clip_ = 0;  // the clip opened or closed last; main thread
    QThread thread_;
    Worker *worker_;
};

}  // namespace vc
