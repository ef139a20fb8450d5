/*
 * One worker thread takes queued file paths, decodes each whole file into 16-bit interleaved
 * samples with libsndfile, and plays it through PulseAudio's simple API or ALSA in 100 ms slices,
 * checking the stop token between slices. play() and run() share the job deque and ticket counter
 * under lock_, and wake_ rouses the worker. Each job ends with one finished signal carrying its
 * ticket.
 */
#include "platform/audio_out.h"

#include <QFile>
#include <algorithm>
#include <alsa/asoundlib.h>
#include <pthread.h>
#include <pulse/error.h>
#include <pulse/simple.h>
#include <sndfile.h>
#include <vector>

namespace vc {

namespace {

// Audio goes out in slices of this length, so a stop request is seen within one slice.
constexpr int kSliceMs = 100;

struct Pcm {
    SoundInfo info;
    std::vector<qint16> samples;  // interleaved
};

// Used by both decode and probeSoundFile. A file with no frames, a rate of zero or less, or a
// channel count outside 1 to 8 is closed and rejected.
SNDFILE *openSound(const QString &path, SF_INFO *info, QString *error) {
    *info = SF_INFO{};
    SNDFILE *f = sf_open(QFile::encodeName(path).constData(), SFM_READ, info);
    if (!f) {
        // With a null handle, libsndfile reports why the last open failed.
        if (error) *error = QString::fromLocal8Bit(sf_strerror(nullptr));
        return nullptr;
    }
    if (info->frames <= 0 || info->channels < 1 || info->channels > 8 || info->samplerate <= 0) {
        if (error) *error = QStringLiteral("no sound in the file");
        sf_close(f);
        return nullptr;
    }
    return f;
}

std::optional<Pcm> decode(const QString &path, QString *error) {
    SF_INFO info;
    SNDFILE *f = openSound(path, &info, error);
    if (!f) return std::nullopt;
    Pcm pcm;
    pcm.info = {info.frames, info.samplerate, info.channels};
    // The buffer holds frames times channels samples: 2 s of stereo at 8000 Hz is 16000 frames, or
    // 32000 samples.
    pcm.samples.resize(size_t(info.frames) * size_t(info.channels));
    const sf_count_t got = sf_readf_short(f, pcm.samples.data(), info.frames);
    sf_close(f);
    if (got <= 0) {
        if (error) *error = QStringLiteral("the sound data cannot be read");
        return std::nullopt;
    }
    // A short read keeps what arrived; only a read of no frames counts as a failure.
    pcm.info.frames = got;
    pcm.samples.resize(size_t(got) * size_t(info.channels));
    return pcm;
}

// At 44100 Hz a slice is 4410 frames; integer division drops any remainder.
size_t sliceFrames(const Pcm &pcm) { return size_t(pcm.info.sampleRate) * kSliceMs / 1000; }

// nullopt: no sound server to talk to (the caller may fall back); else the outcome.
std::optional<bool> playPulse(const Pcm &pcm, std::stop_token stop, QString *error) {
    const pa_sample_spec format{PA_SAMPLE_S16NE, uint32_t(pcm.info.sampleRate),
                              uint8_t(pcm.info.channels)};
    // A short server buffer: an alarm should be heard at once, not after seconds of latency.
    const uint32_t latencyBytes = uint32_t(pa_usec_to_bytes(2 * kSliceMs * 1000, &format));
    // -1 leaves every buffer field to the server except the target length.
    const uint32_t serverDefault = uint32_t(-1);
    const pa_buffer_attr buffer{serverDefault, latencyBytes, serverDefault, serverDefault,
                                serverDefault};
    int err = 0;
    pa_simple *s = pa_simple_new(nullptr, "Vigilcore", PA_STREAM_PLAYBACK, nullptr, "voice alert",
                                 &format, nullptr, &buffer, &err);
    if (!s) {
        *error = QStringLiteral("sound server: ") + QString::fromLocal8Bit(pa_strerror(err));
        // A failed connection returns nullopt rather than false, so Auto can still try ALSA.
        return std::nullopt;
    }
    const size_t channels = size_t(pcm.info.channels);
    const size_t total = pcm.samples.size() / channels;
    bool ok = true;
    for (size_t at = 0; at < total && !stop.stop_requested(); at += sliceFrames(pcm)) {
        const size_t n = std::min(sliceFrames(pcm), total - at);
        if (pa_simple_write(s, pcm.samples.data() + at * channels, n * channels * sizeof(qint16),
                            &err) < 0) {
            ok = false;
            break;
        }
    }
    // Draining waits until the server has played everything. On stop or on error the unplayed rest
    // is flushed instead. A stopped playback still returns true.
    if (ok && !stop.stop_requested())
        ok = pa_simple_drain(s, &err) >= 0;
    else
        pa_simple_flush(s, nullptr);
    if (!ok) *error = QStringLiteral("sound server: ") + QString::fromLocal8Bit(pa_strerror(err));
    pa_simple_free(s);
    return ok;
}

bool playAlsa(const Pcm &pcm, std::stop_token stop, QString *error) {
    snd_pcm_t *dev = nullptr;
    int err = snd_pcm_open(&dev, "default", SND_PCM_STREAM_PLAYBACK, 0);
    if (err >= 0)
        err = snd_pcm_set_params(dev, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED,
                                 unsigned(pcm.info.channels), unsigned(pcm.info.sampleRate),
                                 1 /* resample */, 2 * kSliceMs * 1000 /* latency, us */);
    // Closes the device only if it was opened; dev stays null when snd_pcm_open fails.
    const auto fail = [&](int code) {
        *error = QStringLiteral("ALSA: ") + QString::fromLocal8Bit(snd_strerror(code));
        if (dev) snd_pcm_close(dev);
        return false;
    };
    if (err < 0) return fail(err);
    const size_t channels = size_t(pcm.info.channels);
    const size_t total = pcm.samples.size() / channels;
    size_t at = 0;
    while (at < total && !stop.stop_requested()) {
        const size_t n = std::min(sliceFrames(pcm), total - at);
        snd_pcm_sframes_t written = snd_pcm_writei(dev, pcm.samples.data() + at * channels, n);
        // Recovers silently from underruns and suspends; on success written becomes 0, so the same
        // slice is written again on the next pass.
        if (written < 0) written = snd_pcm_recover(dev, int(written), 1);
        if (written < 0) return fail(int(written));
        // writei may take fewer frames than it was offered, so the position advances only by what
        // was written.
        at += size_t(written);
    }
    // Dropping discards the queued frames at once; draining blocks until they have played.
    if (stop.stop_requested())
        snd_pcm_drop(dev);
    else
        snd_pcm_drain(dev);
    snd_pcm_close(dev);
    return true;
}

bool playPcm(const Pcm &pcm, AudioSink sink, std::stop_token stop, QString *error) {
    switch (sink) {
    // Plays nothing but reports success, so finished still carries the decoded frame count.
    case AudioSink::Null: return true;
    case AudioSink::Alsa: return playAlsa(pcm, stop, error);
    case AudioSink::Pulse: return playPulse(pcm, stop, error).value_or(false);
    case AudioSink::Auto:
        // Once the server accepts a connection, its outcome stands. ALSA is tried only when no
        // server was reachable, and the error then reads "sound server: …; ALSA: …".
        if (const auto played = playPulse(pcm, stop, error)) return *played;
        QString alsaError;
        if (playAlsa(pcm, stop, &alsaError)) return true;
        *error += QStringLiteral("; ") + alsaError;
        return false;
    }
    return false;
}

}  // namespace

AudioSink audioSinkFromEnvironment() {
    const QString v = qEnvironmentVariable("VIGILCORE_AUDIO").toLower();
    // The value is lowercased first, so "NULL" and "Pulse" match too.
    if (v == QLatin1String("null")) return AudioSink::Null;
    if (v == QLatin1String("pulse")) return AudioSink::Pulse;
    if (v == QLatin1String("alsa")) return AudioSink::Alsa;
    return AudioSink::Auto;
}

std::optional<SoundInfo> probeSoundFile(const QString &path, QString *error) {
    // Checked first so that a missing file gets a plain reason rather than libsndfile's message.
    if (!QFile::exists(path)) {
        if (error) *error = QStringLiteral("no such file");
        return std::nullopt;
    }
    SF_INFO info;
    SNDFILE *f = openSound(path, &info, error);
    if (!f) return std::nullopt;
    sf_close(f);
    return SoundInfo{info.frames, info.samplerate, info.channels};
}

AudioOut::AudioOut(AudioSink sink, QObject *parent)
    : QObject(parent), sink_(sink), worker_([this](std::stop_token st) { run(st); }) {}

AudioOut::~AudioOut() {
    // The stop request wakes the worker's wait through its stop_token and cuts a playing sound at
    // the next slice boundary.
    worker_.request_stop();
    if (worker_.joinable()) worker_.join();
}

quint64 AudioOut::play(const QString &path) {
    std::lock_guard guard(lock_);
    // Tickets start at 1, so the 0 returned for a full queue never names a job.
    if (jobs_.size() >= MaxQueued) return 0;
    jobs_.push_back({++lastTicket_, path});
    wake_.notify_one();
    return lastTicket_;
}

void AudioOut::run(std::stop_token stop) {
    pthread_setname_np(pthread_self(), "audio:out");
    while (!stop.stop_requested()) {
        Job job;
        {
            std::unique_lock guard(lock_);
            // The wait returns false only when a stop was requested and no job is queued.
            if (!wake_.wait(guard, stop, [this] { return !jobs_.empty(); })) return;
            job = jobs_.front();
            jobs_.pop_front();
        }
        QString error;
        // Decoding and playing happen outside the lock, so play() never waits behind a sound.
        const std::optional<Pcm> pcm = decode(job.path, &error);
        const bool ok = pcm && playPcm(*pcm, sink_, stop, &error);
        // frames is 0 when decoding failed; error is empty on success.
        emit finished(job.ticket, ok, pcm ? pcm->info.frames : 0, ok ? QString() : error);
    }
}

}  // namespace vc
