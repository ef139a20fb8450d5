#pragma once
// FFmpeg's inputs for capture devices (V4L2 cameras, ALSA and PulseAudio sound) live in a
// library of their own that pulls in some sixty more (its filters, speech voices, GPU and
// window-system libraries): about 15 MB resident and a share of every start. The station
// loads it the first time such a device is opened, so a station of network and file
// cameras never maps it.
#include <QString>

namespace vc {

// Loads the device inputs once and registers them with FFmpeg, so that av_find_input_format
// finds "video4linux2", "alsa" and "pulse". Safe from any thread; later calls return the
// first call's answer. False, with the reason in *error, when the library is missing.
bool loadDeviceInputs(QString *error);

}  // namespace vc
