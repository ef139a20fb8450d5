#pragma once
// Decodes a source's packets into pictures, once each. Raw sources go through FFmpeg's
// rawvideo decoder, which only wraps the packet's memory. Packed formats (YUYV from a
// V4L2 device) are turned into planar YUV 4:2:0 so every later step finds a luma plane.
#include <memory>

#include "camera/capture/av_handles.h"
#include "camera/capture/jpeg_decoder.h"

namespace vc {

class FrameDecoder {
public:
    // lowres n (0..3) decodes JPEG reduced by 2^n in width and height, for cameras whose
    // full picture nobody needs: no overlay and no re-encoding recording. JPEG goes through
    // TurboJPEG (cheaper than FFmpeg's decoder at every size, docs/PERFORMANCE.md), FFmpeg
    // taking the pictures TurboJPEG leaves; every other codec goes through FFmpeg.
    // For H.264 and H.265, any lowres above 0 asks for the cheap decode of a picture only
    // measured: full size, no deblocking.
    bool open(const AVCodecParameters *par, int lowres = 0);
    bool isOpen() const { return ctx_ != nullptr; }
    // Same codec, size and reduction as the decoder was opened for.
    bool matches(const AVCodecParameters *par, int lowres = 0) const;
    int lowres() const { return lowres_; }  // the reduction of the pictures: 2^lowres
    // One packet in, at most one picture out (these codecs have no delay); true with a
    // planar YUV picture in `frame`.
    bool decode(const AVPacket *packet, AVFrame *frame);
    void close();

    static bool isPlanarYuv(int format);

private:
    CodecContextPtr ctx_;
    AVCodecID codec_ = AV_CODEC_ID_NONE;
    int width_ = 0, height_ = 0, format_ = -1, lowres_ = 0;
    bool cheap_ = false;
    FramePtr packed_;
    CachedScaler toPlanar_;
    std::unique_ptr<JpegDecoder> jpeg_;
};

}  // namespace vc
