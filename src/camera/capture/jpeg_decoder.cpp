/*
 * decode reads the JPEG header with TurboJPEG, accepts only YCbCr 4:2:0, 4:2:2 and 4:4:4, lays out
 * three planes with 32-byte-aligned rows in one pooled buffer, and decompresses straight into them
 * at the reduced size. The pool is rebuilt only when the total size changes, so a camera whose
 * size stays the same reuses the same buffers.
 */
#include "camera/capture/jpeg_decoder.h"

#include <turbojpeg.h>

namespace vc {

namespace {

constexpr int kAlign = 32;  // row alignment the encoder and the scalers read fastest

// Rounds up to a multiple of 32: 100 becomes 128, 64 stays 64.
int alignUp(int v) { return (v + kAlign - 1) / kAlign * kAlign; }

AVPixelFormat formatOf(int subsampling) {
    switch (subsampling) {
    case TJSAMP_420: return AV_PIX_FMT_YUVJ420P;
    case TJSAMP_422: return AV_PIX_FMT_YUVJ422P;
    case TJSAMP_444: return AV_PIX_FMT_YUVJ444P;
    // Any other subsampling makes decode return false, leaving the picture to FFmpeg.
    default: return AV_PIX_FMT_NONE;
    }
}

}  // namespace

JpegDecoder::JpegDecoder() : handle_(tjInitDecompress()) {}

JpegDecoder::~JpegDecoder() {
    if (handle_) tjDestroy(static_cast<tjhandle>(handle_));
    av_buffer_pool_uninit(&pool_);
}

bool JpegDecoder::decode(const AVPacket *packet, int shift, AVFrame *frame) {
    // Shifts 0 to 3 are the scaling factors 1, 1/2, 1/4 and 1/8.
    if (!handle_ || !packet || !packet->data || packet->size <= 0 || shift < 0 || shift > 3) return false;
    tjhandle h = static_cast<tjhandle>(handle_);
    int width = 0, height = 0, subsampling = 0, colourspace = 0;
    if (tjDecompressHeader3(h, packet->data, static_cast<unsigned long>(packet->size), &width, &height, &subsampling,
                            &colourspace) < 0)
        return false;
    const AVPixelFormat format = formatOf(subsampling);
    if (format == AV_PIX_FMT_NONE || colourspace != TJCS_YCbCr) return false;
    // Rounds the reduced size up: width 1281 at shift 1 gives (1281 + 1) >> 1 = 641.
    const int w = (width + (1 << shift) - 1) >> shift, h2 = (height + (1 << shift) - 1) >> shift;
    int strides[3], heights[3], offsets[3];
    int total = 0;
    for (int c = 0; c < 3; ++c) {
        // Each plane gets its own row width for the subsampling; planes follow one another in the
        // buffer at `offsets`.
        strides[c] = alignUp(tjPlaneWidth(c, w, subsampling));
        heights[c] = tjPlaneHeight(c, h2, subsampling);
        offsets[c] = total;
        total += strides[c] * heights[c];
    }
    // Pictures of one camera keep their size: a pool hands back the same few buffers.
    if (!pool_ || poolSize_ != total) {
        av_buffer_pool_uninit(&pool_);
        // Padding past the planes lets FFmpeg code that reads beyond the end stay inside the
        // buffer.
        pool_ = av_buffer_pool_init(size_t(total) + AV_INPUT_BUFFER_PADDING_SIZE, nullptr);
        poolSize_ = total;
        if (!pool_) return false;
    }
    av_frame_unref(frame);
    frame->buf[0] = av_buffer_pool_get(pool_);
    if (!frame->buf[0]) return false;
    unsigned char *planes[3];
    for (int c = 0; c < 3; ++c) {
        planes[c] = frame->buf[0]->data + offsets[c];
        frame->data[c] = planes[c];
        frame->linesize[c] = strides[c];
    }
    // Only a fatal error rejects the picture; after a non-fatal one the decoded planes are kept.
    if (tjDecompressToYUVPlanes(h, packet->data, static_cast<unsigned long>(packet->size), planes, w, strides, h2,
                                0) < 0 &&
        tjGetErrorCode(h) == TJERR_FATAL) {
        av_frame_unref(frame);
        return false;
    }
    frame->format = format;
    frame->width = w;
    frame->height = h2;
    // JPEG samples are full range; the overlay painter reads this to pick its conversion.
    frame->color_range = AVCOL_RANGE_JPEG;
    frame->pts = packet->pts;
    return true;
}

}  // namespace vc
