/*
 * Converts FFmpeg pictures between sizes and pixel formats with one swscale context. That context
 * is rebuilt only when the source size or format, the target size or format, or the flags differ
 * from the previous call. Before building, the deprecated full-range YUVJ formats are mapped to
 * their plain counterparts, with the range carried as a flag. The colour ranges are then set
 * explicitly on the new context.
 */
#include "camera/capture/av_handles.h"

namespace vc {

namespace {

// The deprecated full-range "J" formats are the plain ones with a full colour range.
AVPixelFormat plainFormat(AVPixelFormat f, bool *fullRange) {
    // fullRange is only ever set to true here, never cleared, so the caller's earlier value stays
    // when the format is already plain.
    switch (f) {
    case AV_PIX_FMT_YUVJ420P: *fullRange = true; return AV_PIX_FMT_YUV420P;
    case AV_PIX_FMT_YUVJ422P: *fullRange = true; return AV_PIX_FMT_YUV422P;
    case AV_PIX_FMT_YUVJ444P: *fullRange = true; return AV_PIX_FMT_YUV444P;
    default: return f;
    }
}

}  // namespace

bool CachedScaler::convert(const AVFrame *src, AVFrame *dst, int flags) {
    return convert(src, dst->data, dst->linesize, dst->width, dst->height, AVPixelFormat(dst->format), flags);
}

bool CachedScaler::convert(const AVFrame *src, uint8_t *const dstData[], const int dstStride[], int dstW,
                           int dstH, AVPixelFormat dstFormat, int flags) {
    const AVPixelFormat srcFmt = AVPixelFormat(src->format);
    // Any difference in these seven values rebuilds the context; otherwise the context from the
    // last call is reused as is.
    if (!ctx_ || srcW_ != src->width || srcH_ != src->height || srcFmt_ != srcFmt || dstW_ != dstW ||
        dstH_ != dstH || dstFmt_ != dstFormat || flags_ != flags) {
        // The source counts as full range if the frame says so or its format is a J format; the
        // target counts as full range only for a J format.
        bool srcFull = src->color_range == AVCOL_RANGE_JPEG, dstFull = false;
        const AVPixelFormat s = plainFormat(srcFmt, &srcFull);
        const AVPixelFormat d = plainFormat(dstFormat, &dstFull);
        ctx_.reset(sws_getContext(src->width, src->height, s, dstW, dstH, d, flags, nullptr, nullptr, nullptr));
        if (!ctx_) return false;
        int *inv, *table, srcRange, dstRange, brightness, contrast, saturation;
        if (sws_getColorspaceDetails(ctx_.get(), &inv, &srcRange, &table, &dstRange, &brightness, &contrast,
                                     &saturation) >= 0) {
            const bool dstRgb = dstFormat == AV_PIX_FMT_RGB32 || dstFormat == AV_PIX_FMT_BGRA ||
                                dstFormat == AV_PIX_FMT_RGB24 || dstFormat == AV_PIX_FMT_BGR24;
            // RGB targets always get full range, so YUV input is expanded to 0..255 rather than
            // kept at 16..235.
            sws_setColorspaceDetails(ctx_.get(), inv, srcFull ? 1 : 0, table, dstRgb ? 1 : (dstFull ? 1 : 0),
                                     brightness, contrast, saturation);
        }
        srcW_ = src->width;
        srcH_ = src->height;
        srcFmt_ = srcFmt;
        dstW_ = dstW;
        dstH_ = dstH;
        dstFmt_ = dstFormat;
        flags_ = flags;
    }
    // The whole picture is converted as one slice, rows 0 to src->height.
    sws_scale(ctx_.get(), src->data, src->linesize, 0, src->height, dstData, dstStride);
    return true;
}

}  // namespace vc
