/*
 * Provides the two kinds of sound source a capture reads from. One is a tone computed from the
 * clock. The other is a device input opened through FFmpeg, whose packets a reading thread copies
 * into a mutex-guarded buffer. makeAudioSource picks the kind from the device's SourceKind and
 * returns null for any other kind. For a device source, take yields samples only after open
 * succeeds. close, which the destructor and the start of open also call, stops and joins the
 * thread before freeing the input the thread reads.
 */
#include "camera/capture/audio_source.h"

#include <atomic>
#include <cmath>
#include <mutex>
#include <thread>

#include "camera/capture/av_handles.h"
#include "camera/capture/device_inputs.h"
#include "camera/capture/thread_names.h"

namespace vc {

using namespace std::chrono;

// Only the part after the first colon is read, as '&'-separated pairs. A frequency that is not a
// number, or lies outside 20..8000 Hz (half of kSampleRate), keeps the default 440. Example:
// "synthetic-audio:freq=1000" gives 1000 Hz, while "freq=9000" is ignored.
ToneSource::ToneSource(const QString &url) {
    const QString rest = url.section(QLatin1Char(':'), 1);
    for (const QString &pair : rest.split(QLatin1Char('&'), Qt::SkipEmptyParts))
        if (pair.section(QLatin1Char('='), 0, 0) == QLatin1String("freq")) {
            const double f = pair.section(QLatin1Char('='), 1).toDouble();
            if (f > 20 && f < kSampleRate / 2) freq_ = f;
        }
}

bool ToneSource::open(QString *) {
    // Restarting the clock means the first take yields only samples for the time since open; this
    // open never fails.
    start_ = steady_clock::now();
    produced_ = 0;
    return true;
}

void ToneSource::take(std::vector<int16_t> &out) {
    // due is the sample count the clock says should exist by now: elapsed µs × 16000 / 1 000 000.
    // Example: 250 ms after open gives 4000.
    const int64_t due = duration_cast<microseconds>(steady_clock::now() - start_).count() * kSampleRate / 1000000;
    // Never more than a second at once: a stalled reader gets a gap, not a flood.
    if (due - produced_ > kSampleRate) produced_ = due - kSampleRate;
    // The phase comes from the absolute sample index, so consecutive calls join without a jump;
    // the amplitude of 8000 stays well inside int16.
    const double step = 2 * M_PI * freq_ / kSampleRate;
    for (; produced_ < due; ++produced_) out.push_back(int16_t(8000 * std::sin(step * double(produced_))));
}

namespace {

// ALSA or PulseAudio through FFmpeg; a thread blocks in the reads so the worker never does.
class DeviceAudioSource : public AudioSource {
public:
    DeviceAudioSource(CaptureDevice device, QString threadName)
        : device_(std::move(device)), threadName_(std::move(threadName)) {}
    ~DeviceAudioSource() override { close(); }

    bool open(QString *error) override {
        // Any earlier thread and input are shut first, so open can be called again on the same
        // source.
        close();
        if (!loadDeviceInputs(error)) return false;
        AVDictionary *options = nullptr;
        av_dict_set(&options, "sample_rate", QByteArray::number(kSampleRate).constData(), 0);
        av_dict_set(&options, "channels", "1", 0);
        AVFormatContext *ctx = avformat_alloc_context();
        // The interrupt callback lets close end a blocked read: FFmpeg polls it and gives up once
        // the thread's stop has been requested.
        ctx->interrupt_callback = {&DeviceAudioSource::interrupted, this};
        // On failure avformat_open_input frees the context itself, so the early return leaves
        // nothing allocated.
        const int err = avformat_open_input(&ctx, device_.url.toUtf8().constData(),
                                            av_find_input_format(device_.ffmpegFormat.toLatin1().constData()),
                                            &options);
        av_dict_free(&options);
        if (err < 0) {
            if (error) *error = avErrorText(err);
            return false;
        }
        input_.reset(ctx);
        const AVCodecParameters *par = ctx->streams[0]->codecpar;
        // Only stream 0 is checked, and only raw little-endian 16-bit mono at 16 kHz passes,
        // because run copies packet bytes straight into samples without decoding or resampling.
        if (par->codec_id != AV_CODEC_ID_PCM_S16LE || par->ch_layout.nb_channels != 1 ||
            par->sample_rate != kSampleRate) {
            if (error) *error = QStringLiteral("the device does not deliver 16 kHz mono 16-bit sound");
            input_.reset();
            return false;
        }
        // The thread starts only after the input passes the check, and it reads input_ until
        // stopped.
        thread_ = std::jthread([this](std::stop_token stop) { run(stop); });
        nameThread(thread_, threadName_);
        return true;
    }

    void take(std::vector<int16_t> &out) override {
        // Copies out and empties whatever the reading thread gathered, under the same lock run
        // uses; it never waits for new data.
        std::lock_guard lock(lock_);
        out.insert(out.end(), buffer_.begin(), buffer_.end());
        buffer_.clear();
    }

    void close() override {
        // The thread is stopped before the input is freed. request_stop makes the interrupt
        // callback end a read in progress, and join ensures run no longer touches input_.
        if (thread_.joinable()) {
            thread_.request_stop();
            thread_.join();
        }
        input_.reset();
    }

private:
    static int interrupted(void *opaque) {
        return static_cast<DeviceAudioSource *>(opaque)->thread_.get_stop_token().stop_requested();
    }

    void run(std::stop_token stop) {
        PacketPtr packet = makePacket();
        while (!stop.stop_requested()) {
            // A read error or end of stream ends the thread; take then returns nothing new until
            // open is called again.
            if (av_read_frame(input_.get(), packet.get()) < 0) break;
            // Each sample is two bytes, so a packet holds size / 2 samples; the format check in
            // open is what makes this cast valid.
            const auto *samples = reinterpret_cast<const int16_t *>(packet->data);
            std::lock_guard lock(lock_);
            // Once 32000 samples are waiting untaken, further packets are dropped instead of
            // stored.
            if (buffer_.size() < size_t(kSampleRate) * 2)  // bounded: two seconds
                buffer_.insert(buffer_.end(), samples, samples + packet->size / 2);
            // The packet is released whether it was kept or dropped, so the same packet serves the
            // next read.
            av_packet_unref(packet.get());
        }
    }

    CaptureDevice device_;
    QString threadName_;
    InputContextPtr input_;
    std::mutex lock_;
    std::vector<int16_t> buffer_;  // guarded by lock_
    std::jthread thread_;
};

}  // namespace

std::unique_ptr<AudioSource> makeAudioSource(const CaptureDevice &device, const QString &threadName) {
    if (device.kind == SourceKind::SyntheticAudio) return std::make_unique<ToneSource>(device.url);
    if (device.kind == SourceKind::AlsaOrPulse) return std::make_unique<DeviceAudioSource>(device, threadName);
    return nullptr;
}

}  // namespace vc
