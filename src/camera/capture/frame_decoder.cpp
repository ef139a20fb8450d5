/*
 * Turns a source's packets into planar YUV pictures. open picks an FFmpeg decoder for the stream's
 * parameters and, for MJPEG, also a TurboJPEG decoder that decode tries first, falling back to
 * FFmpeg when it declines. matches lets a caller keep the open decoder when new parameters would
 * open an identical one. Pictures FFmpeg returns in a packed format are received into packed_ and
 * converted by toPlanar_ into a freshly allocated YUV 4:2:0 frame in the caller's `frame`.
 */
#include "camera/capture/frame_decoder.h"

#include <algorithm>

namespace vc {

namespace {
// The codecs with a cheap decode for pictures only measured (no deblocking, fast rounding).
bool hasCheapDecode(AVCodecID codec) { return codec == AV_CODEC_ID_H264 || codec == AV_CODEC_ID_HEVC; }
}  // namespace

bool FrameDecoder::isPlanarYuv(int f) {
    switch (f) {
    case AV_PIX_FMT_YUV420P: case AV_PIX_FMT_YUVJ420P: case AV_PIX_FMT_YUV422P:
    case AV_PIX_FMT_YUVJ422P: case AV_PIX_FMT_YUV444P: case AV_PIX_FMT_YUVJ444P:
        return true;
    default: return false;
    }
}

// Closing first means a failed open never leaves an earlier decoder in place; each later failure
// closes again, so isOpen is false whenever open returns false.
bool FrameDecoder::open(const AVCodecParameters *par, int lowres) {
    close();
    const AVCodec *codec = avcodec_find_decoder(par->codec_id);
    if (!codec) return false;
    ctx_.reset(avcodec_alloc_context3(codec));
    if (avcodec_parameters_to_context(ctx_.get(), par) < 0) return close(), false;
    ctx_->thread_count = 1;  // sixteen cameras share two cores: no decoder threads
    // Reduction applies to MJPEG only, clamped to what the codec supports; every other codec
    // decodes at lowres 0.
    ctx_->lowres = par->codec_id == AV_CODEC_ID_MJPEG ? std::min(lowres, int(codec->max_lowres)) : 0;
    lowres_ = ctx_->lowres;
    // Uses the requested lowres, not ctx_->lowres (always 0 for H.264/HEVC); matches repeats this
    // same rule.
    cheap_ = hasCheapDecode(par->codec_id) && lowres > 0;
    if (cheap_) {
        // Pictures only measured for motion: the deblocking filter and the exact rounding
        // matter to nobody there, and cost a third of the decoder's time.
        ctx_->skip_loop_filter = AVDISCARD_ALL;
        ctx_->flags2 |= AV_CODEC_FLAG2_FAST;
    }
    if (avcodec_open2(ctx_.get(), codec, nullptr) < 0) return close(), false;
    codec_ = par->codec_id;
    width_ = par->width;
    height_ = par->height;
    format_ = par->format;
    packed_ = makeFrame();
    if (codec_ == AV_CODEC_ID_MJPEG) jpeg_ = std::make_unique<JpegDecoder>();
    return true;
}

// Normalises lowres as open does: an H.264 request with lowres 2 matches a decoder opened with
// lowres 1, both having lowres_ 0 and cheap_ true.
bool FrameDecoder::matches(const AVCodecParameters *par, int lowres) const {
    const bool cheap = par && hasCheapDecode(par->codec_id) && lowres > 0;
    if (par && par->codec_id != AV_CODEC_ID_MJPEG) lowres = 0;
    return ctx_ && par && par->codec_id == codec_ && par->width == width_ && par->height == height_ &&
           lowres == lowres_ && cheap == cheap_ &&
           (codec_ != AV_CODEC_ID_RAWVIDEO || par->format == format_);
}

void FrameDecoder::close() {
    ctx_.reset();
    packed_.reset();
    jpeg_.reset();
    codec_ = AV_CODEC_ID_NONE;
}

bool FrameDecoder::decode(const AVPacket *packet, AVFrame *frame) {
    if (!ctx_) return false;
    // When TurboJPEG declines the picture, the same packet goes to FFmpeg's decoder below.
    if (jpeg_ && jpeg_->decode(packet, lowres_, frame)) return true;
    av_frame_unref(frame);
    if (avcodec_send_packet(ctx_.get(), packet) < 0) {
        // A damaged packet: drop it, keep the decoder.
        avcodec_flush_buffers(ctx_.get());
        return false;
    }
    // Planar YUV, or a format not known before the first picture, is received straight into the
    // caller's frame; a known packed format goes into packed_ for conversion.
    AVFrame *out = isPlanarYuv(ctx_->pix_fmt) || ctx_->pix_fmt == AV_PIX_FMT_NONE ? frame : packed_.get();
    if (avcodec_receive_frame(ctx_.get(), out) < 0) return false;
    if (isPlanarYuv(out->format)) {
        if (out != frame) av_frame_move_ref(frame, out);
        return true;
    }
    // Format and size must be set before av_frame_get_buffer, which allocates planes from them.
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = out->width;
    frame->height = out->height;
    frame->pts = out->pts;
    if (av_frame_get_buffer(frame, 0) < 0) return false;
    const bool ok = toPlanar_.convert(out, frame);
    // Drops packed_'s reference so the next receive starts on an empty frame.
    av_frame_unref(out);
    return ok;
}

}  // namespace vc
