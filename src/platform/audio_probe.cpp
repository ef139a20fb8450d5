/*
 * Tests an output by opening it and closing it at once: a PulseAudio simple playback stream, or
 * ALSA's default PCM. Auto tries the sound server first and falls back to ALSA's result only when
 * the server fails; if both fail, the two reasons are joined.
 */
#include "platform/audio_probe.h"

#include <alsa/asoundlib.h>
#include <pulse/error.h>
#include <pulse/simple.h>

namespace vc {
namespace {

AudioProbe probePulse() {
    // The format only has to be accepted; the stream is never written to.
    const pa_sample_spec format{PA_SAMPLE_S16NE, 16000, 1};
    int err = 0;
    pa_simple *s = pa_simple_new(nullptr, "Vigilcore", PA_STREAM_PLAYBACK, nullptr, "check", &format, nullptr,
                                 nullptr, &err);
    if (!s) return {false, QStringLiteral("sound server: ") + QString::fromLocal8Bit(pa_strerror(err))};
    pa_simple_free(s);
    return {true, QStringLiteral("the desktop's sound server")};
}

// ALSA prints its own complaints on stderr; the probe's answer says the same in one line.
void quietAlsa(const char *, int, const char *, int, const char *, ...) {}

AudioProbe probeAlsa() {
    // The silent handler is installed only around the open; passing nullptr afterwards restores
    // ALSA's default handler.
    snd_lib_error_set_handler(quietAlsa);
    snd_pcm_t *dev = nullptr;
    // Non-blocking: a device another program holds answers at once instead of waiting.
    const int err = snd_pcm_open(&dev, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
    snd_lib_error_set_handler(nullptr);
    if (err < 0) return {false, QStringLiteral("ALSA: ") + QString::fromLocal8Bit(snd_strerror(err))};
    snd_pcm_close(dev);
    return {true, QStringLiteral("ALSA's default device")};
}

}  // namespace

AudioProbe probeAudioOutput(AudioSink sink) {
    switch (sink) {
    case AudioSink::Null: return {true, QStringLiteral("off (VIGILCORE_AUDIO=null)")};
    case AudioSink::Pulse: return probePulse();
    case AudioSink::Alsa: return probeAlsa();
    case AudioSink::Auto: break;
    }
    const AudioProbe pulse = probePulse();
    if (pulse.available) return pulse;
    AudioProbe alsa = probeAlsa();
    // The text then reads "sound server: …; ALSA: …", so the report shows why each output failed.
    if (!alsa.available) alsa.text = pulse.text + QStringLiteral("; ") + alsa.text;
    return alsa;
}

}  // namespace vc
