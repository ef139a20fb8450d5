#pragma once
// Owning handles for FFmpeg objects, so every exit path frees them.
#include <QString>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

namespace vc {

struct PacketDeleter {
    void operator()(AVPacket *p) const { av_packet_free(&p); }
};
struct FrameDeleter {
    void operator()(AVFrame *f) const { av_frame_free(&f); }
};
struct CodecContextDeleter {
    void operator()(AVCodecContext *c) const { avcodec_free_context(&c); }
};
struct InputContextDeleter {
    void operator()(AVFormatContext *c) const { avformat_close_input(&c); }
};
struct SwsDeleter {
    void operator()(SwsContext *c) const { sws_freeContext(c); }
};

using PacketPtr = std::unique_ptr<AVPacket, PacketDeleter>;
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;
using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextDeleter>;
using InputContextPtr = std::unique_ptr<AVFormatContext, InputContextDeleter>;
using SwsPtr = std::unique_ptr<SwsContext, SwsDeleter>;

inline PacketPtr makePacket() { return PacketPtr(av_packet_alloc()); }
inline FramePtr makeFrame() { return FramePtr(av_frame_alloc()); }

inline QString avErrorText(int err) {
    char buf[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(err, buf, sizeof buf);
    return QString::fromUtf8(buf);
}

// A swscale context reused while source and target stay the same.
class CachedScaler {
public:
    // Converts src into dst (both allocated); false when swscale refuses the formats.
    bool convert(const AVFrame *src, AVFrame *dst, int flags = SWS_FAST_BILINEAR);
    // Converts into raw planes.
    bool convert(const AVFrame *src, uint8_t *const dstData[], const int dstStride[], int dstW, int dstH,
                 AVPixelFormat dstFormat, int flags = SWS_FAST_BILINEAR);

private:
    SwsPtr ctx_;
    int srcW_ = 0, srcH_ = 0, dstW_ = 0, dstH_ = 0, flags_ = 0;
    AVPixelFormat srcFmt_ = AV_PIX_FMT_NONE, dstFmt_ = AV_PIX_FMT_NONE;
};

}  // namespace vc
