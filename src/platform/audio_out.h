#pragma once
// Short sounds played through the desktop's sound server (PulseAudio, or PipeWire's Pulse
// service), with ALSA as the fallback, on a worker thread of its own ("audio:out"). The
// caller never waits: play() queues a file and the outcome comes back by signal. Sounds
// play one after another, never over each other.
#include <QObject>
#include <QString>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>

namespace vc {

enum class AudioSink {
    Auto,   // the sound server, else ALSA's default device
    Pulse,  // the sound server only
    Alsa,   // ALSA only
    Null,   // decode and play nothing: tests and machines without sound
};

// VIGILCORE_AUDIO: "null", "pulse" or "alsa"; unset or anything else is Auto.
AudioSink audioSinkFromEnvironment();

struct SoundInfo {
    qint64 frames = 0;
    int sampleRate = 0;
    int channels = 0;
};
// Reads a sound file's header only (cheap enough for the main thread): what it holds, or
// nothing with `error` set when the file is missing or no sound libsndfile can decode.
std::optional<SoundInfo> probeSoundFile(const QString &path, QString *error = nullptr);

class AudioOut : public QObject {
    Q_OBJECT
public:
    static constexpr int MaxQueued = 32;

    explicit AudioOut(AudioSink sink = audioSinkFromEnvironment(), QObject *parent = nullptr);
    // Asks the worker to stop and joins it; a sound being played is cut short.
    ~AudioOut() override;

    // Queues a file for playing; returns its ticket for `finished`, or 0 when the queue is
    // full.
    quint64 play(const QString &path);
    AudioSink sink() const { return sink_; }

signals:
    // Emitted on the worker thread; receivers on the main thread get it queued.
    // `frames` counts the frames decoded from the file.
    void finished(quint64 ticket, bool ok, qint64 frames, const QString &error);

private:
    struct Job {
        quint64 ticket;
        QString path;
    };
    void run(std::stop_token stop);

    const AudioSink sink_;
    std::mutex lock_;
    std::condition_variable_any wake_;
    std::deque<Job> jobs_;    // guarded by lock_
    quint64 lastTicket_ = 0;  // guarded by lock_
    std::jthread worker_;     // last: starts once everything it reads exists
};

}  // namespace vc
