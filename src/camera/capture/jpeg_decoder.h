#pragma once
// Camera JPEG through libjpeg-turbo's TurboJPEG interface: straight into planar YUV (no
// conversion to RGB and back) and, where a smaller picture will do, scaled by 1/2, 1/4 or
// 1/8 inside the decoder, which then skips most of the inverse transform. At 1/8 each 8 x 8
// block becomes its mean, exactly what the motion measure's cells are.
#include "camera/capture/av_handles.h"

extern "C" {
#include <libavutil/buffer.h>
}

namespace vc {

class JpegDecoder {
public:
    JpegDecoder();
    ~JpegDecoder();
    JpegDecoder(const JpegDecoder &) = delete;
    JpegDecoder &operator=(const JpegDecoder &) = delete;

    // Decodes `packet` reduced by 2^shift (0..3) into `frame` (YUVJ 4:2:0, 4:2:2 or 4:4:4,
    // full range). False when the data is damaged or of a kind this decoder leaves to
    // FFmpeg (grey, 4:4:0, 4:1:1, CMYK, progressive is fine).
    bool decode(const AVPacket *packet, int shift, AVFrame *frame);

private:
    void *handle_ = nullptr;  // tjhandle
    AVBufferPool *pool_ = nullptr;
    int poolSize_ = 0;
};

}  // namespace vc
