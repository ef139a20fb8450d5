#pragma once
// Sound for a capture: mono 16-bit samples at 16 kHz, taken by the capture worker after
// each picture. A "synthetic-audio:" source makes a tone ("freq=" Hz, default 440) at the
// pace of the clock; an ALSA or PulseAudio source reads on its own thread
// ("cam03:audio") into a small bounded buffer.
#include <QString>
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "camera/capture/capture_types.h"

namespace vc {

class AudioSource {
public:
    static constexpr int kSampleRate = 16000;
    virtual ~AudioSource() = default;
    virtual bool open(QString *error) = 0;
    // Appends the samples that arrived since the last call (never waits).
    virtual void take(std::vector<int16_t> &out) = 0;
    virtual void close() = 0;
};

// threadName names the reading thread of device sources.
std::unique_ptr<AudioSource> makeAudioSource(const CaptureDevice &device, const QString &threadName);

// The tone source, exposed for tests.
class ToneSource : public AudioSource {
public:
    explicit ToneSource(const QString &url);
    bool open(QString *error) override;
    void take(std::vector<int16_t> &out) override;
    void close() override {}

private:
    double freq_ = 440;
    int64_t produced_ = 0;
    std::chrono::steady_clock::time_point start_;
};

}  // namespace vc
