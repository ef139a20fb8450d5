#include "platform/sound_inputs.h"

#include <alsa/asoundlib.h>
#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/mainloop.h>

#include <cstdlib>

namespace vc {

namespace {

using namespace std::chrono;

struct HintText {
    char *text;
    explicit HintText(void *hint, const char *id) : text(snd_device_name_get_hint(hint, id)) {}
    ~HintText() { free(text); }
    HintText(const HintText &) = delete;
    HintText &operator=(const HintText &) = delete;
};

// Every PCM device ALSA knows of that can capture: those without a direction can do both.
void listAlsaInputs(QList<SoundInput> &inputs) {
    void **hints = nullptr;
    if (snd_device_name_hint(-1, "pcm", &hints) < 0) return;
    for (void **hint = hints; *hint; ++hint) {
        const HintText name(*hint, "NAME");
        const HintText description(*hint, "DESC");
        const HintText direction(*hint, "IOID");
        if (!name.text || qstrcmp(name.text, "null") == 0) continue;  // "null" records silence
        if (direction.text && qstrcmp(direction.text, "Input") != 0) continue;
        SoundInput input;
        input.device = QString::fromLocal8Bit(name.text);
        // Descriptions come on two lines: the card, then the device on it.
        input.name = description.text ? QString::fromLocal8Bit(description.text) : input.device;
        input.name.replace(QLatin1Char('\n'), QLatin1String(", "));
        input.system = QStringLiteral("alsa");
        inputs.append(input);
    }
    snd_device_name_free_hint(hints);
}

// One question to the sound server on a main loop of our own, run until answered or until
// the deadline: a server that accepts the connection and then says nothing cannot hold the
// device scan.
class ServerSources {
public:
    ServerSources() : loop_(pa_mainloop_new()) {
        if (loop_) context_ = pa_context_new(pa_mainloop_get_api(loop_), "Vigilcore");
    }
    ~ServerSources() {
        if (context_) {
            pa_context_disconnect(context_);
            pa_context_unref(context_);
        }
        if (loop_) pa_mainloop_free(loop_);
    }
    ServerSources(const ServerSources &) = delete;
    ServerSources &operator=(const ServerSources &) = delete;

    void list(QList<SoundInput> &inputs, milliseconds wait) {
        if (!context_ || pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return;
        const auto deadline = steady_clock::now() + wait;
        if (!runUntil(deadline, [this] { return connected() != Connecting; }) || connected() != Ready) return;
        pa_operation *question = pa_context_get_source_info_list(context_, &ServerSources::take, this);
        if (!question) return;
        // done_ is set only by the list's last answer; an error or the deadline leaves it false.
        runUntil(deadline, [&] { return done_ || pa_operation_get_state(question) != PA_OPERATION_RUNNING; });
        pa_operation_cancel(question);
        pa_operation_unref(question);
        if (done_) inputs += found_;
    }

private:
    enum State { Connecting, Ready, Failed };

    State connected() const {
        switch (pa_context_get_state(context_)) {
        case PA_CONTEXT_READY: return Ready;
        case PA_CONTEXT_FAILED:
        case PA_CONTEXT_TERMINATED: return Failed;
        default: return Connecting;
        }
    }

    template <typename Done>
    bool runUntil(steady_clock::time_point deadline, Done done) {
        while (!done()) {
            const auto left = duration_cast<microseconds>(deadline - steady_clock::now());
            if (left.count() <= 0) return false;
            if (pa_mainloop_prepare(loop_, int(left.count())) < 0 || pa_mainloop_poll(loop_) < 0 ||
                pa_mainloop_dispatch(loop_) < 0)
                return false;
        }
        return true;
    }

    static void take(pa_context *, const pa_source_info *info, int last, void *self) {
        auto *me = static_cast<ServerSources *>(self);
        if (last) {
            me->done_ = last > 0;
            return;
        }
        SoundInput input;
        input.device = QString::fromUtf8(info->name);
        input.name = info->description && *info->description ? QString::fromUtf8(info->description) : input.device;
        input.system = QStringLiteral("pulse");
        me->found_.append(input);
    }

    pa_mainloop *loop_ = nullptr;
    pa_context *context_ = nullptr;
    QList<SoundInput> found_;
    bool done_ = false;
};

}  // namespace

QList<SoundInput> listSoundInputs(milliseconds serverWait) {
    QList<SoundInput> inputs;
    listAlsaInputs(inputs);
    ServerSources().list(inputs, serverWait);
    return inputs;
}

}  // namespace vc
