#pragma once
// Whether this machine has somewhere to play sound: a connection to the desktop's sound
// server, or ALSA's default device, opened and closed at once (nothing is played). For
// diagnostics (--check); it may wait on the sound server, so not for the main thread of a
// running station.
#include <QString>

#include "platform/audio_out.h"

namespace vc {

struct AudioProbe {
    bool available = false;
    QString text;  // the output found, or why none was
};

AudioProbe probeAudioOutput(AudioSink sink);

}  // namespace vc
