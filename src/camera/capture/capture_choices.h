#pragma once
// What the station chooses for one camera before it connects and records: devices and
// inputs (positions in the DeviceCatalogue's lists), codecs (positions in the codec lists of
// codec_list.h), sound, quality and the pre-event buffer. -1 means none.
namespace vc {

struct CaptureChoices {
    // Read at the next connect.
    int VideoDeviceIndex = -1;
    int VideoInputIndex = 0;
    int AudioDeviceIndex = -1;
    int AudioInputIndex = -1;
    bool CaptureAudio = false;
    // Read at the next StartCapture.
    int VideoCodecIndex = 0;
    int AudioCodecIndex = -1;
    int EncoderQuality = 75;  // 1..100, for XviD, Motion JPEG and H.264 recordings
    int PreSeconds = 3;       // 0..60 seconds kept before a resumed recording (profile PRE_SECONDS); 0 off
};

}  // namespace vc
