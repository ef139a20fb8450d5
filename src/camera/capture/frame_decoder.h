#pragma once
// Decodes a source's packets into pictures, once each. Raw sources go through FFmpeg's
// rawvideo decoder, which only wraps the packet's memory. Packed formats (YUYV from a
// V4L2 device) are turned into planar YUV 4:2:0 so every later step finds a luma plane.
#include "camera/capture/av_handles.h"

namespace vc {

class FrameDecoder {
public:
    // lowres 1 decodes JPEG at half the width and height (a quarter of the work), for
    // cameras whose full picture nobody needs: no overlay and no re-encoding recording.
    bool open(const AVCodecParameters *par, int lowres = 0);
    bool isOpen() const { return ctx_ != nullptr; }
    // Same codec, size and reduction as the decoder was opened for.
    bool matches(const AVCodecParameters *par, int lowres = 0) const;
    int lowres() const { return lowres_; }
    // One packet in, at most one picture out (these codecs have no delay); true with a
    // planar YUV picture in `frame`.
    bool decode(const AVPacket *packet, AVFrame *frame);
    void close();

    static bool isPlanarYuv(int format);

private:
    CodecContextPtr ctx_;
    AVCodecID codec_ = AV_CODEC_ID_NONE;
    int width_ = 0, height_ = 0, format_ = -1, lowres_ = 0;
    FramePtr packed_;
    CachedScaler toPlanar_;
};

}  // namespace vc
