#pragma once
// What the station chooses for one camera before it connects and records: devices and
// inputs (positions in the DeviceCatalogue's lists), codecs (positions in the codec lists of
// codec_list.h), sound, quality, the pre-event buffer and the container. -1 means none.
#include <QString>

#include "core/recording_files.h"

namespace vc {

struct CaptureChoices {
    // Read at the next connect.
    int videoDeviceIndex = -1;
    int videoInputIndex = 0;
    int audioDeviceIndex = -1;
    int audioInputIndex = -1;
    bool captureAudio = false;
    // Read at the next startCapture.
    int videoCodecIndex = 0;
    int audioCodecIndex = -1;
    int encoderQuality = 75;  // 1..100, for XviD, Motion JPEG and H.264 recordings
    int preSeconds = 3;       // 0..60 seconds kept before a resumed recording (profile PRE_SECONDS); 0 off
    RecordingContainer container = RecordingContainer::Avi;  // profile CONTAINER
    // Read at the next connect: the same camera's smaller stream (profile V_SUB_URL), which
    // then serves motion, the tile and the live stream; empty for none.
    QString subStreamUrl;
};

}  // namespace vc
