#pragma once
// Decodes a source's packets into pictures, once each. Raw sources go through FFmpeg's
// rawvideo decoder, which only wraps the packet's memory. Packed formats (YUYV from a
// V4L2 device) are turned into planar YUV 4:2:0 so every later step finds a luma plane.
#include "camera/capture/av_handles.h"

namespace vc {

class FrameDecoder {
public:
    bool open(const AVCodecParameters *par);
    bool isOpen() const { return ctx_ != nullptr; }
    // Same codec and size as the decoder was opened for.
    bool matches(const AVCodecParameters *par) const;
    // One packet in, at most one picture out (these codecs have no delay); true with a
    // planar YUV picture in `frame`.
    bool decode(const AVPacket *packet, AVFrame *frame);
    void close();

    static bool isPlanarYuv(int format);

private:
    CodecContextPtr ctx_;
    AVCodecID codec_ = AV_CODEC_ID_NONE;
    int width_ = 0, height_ = 0, format_ = -1;
    FramePtr packed_;
    CachedScaler toPlanar_;
};

}  // namespace vc
