#include "camera/capture/video_encoder.h"

#include <algorithm>
#include <cmath>

#include "camera/capture/range_convert.h"

extern "C" {
#include <libavutil/opt.h>
}

namespace vc {

int qualityToQscale(int quality) { return std::clamp(1 + (100 - std::clamp(quality, 1, 100)) / 5, 1, 31); }

namespace {

// The formats an encoder takes directly; anything else is converted.
bool encoderTakes(const AVCodecContext *ctx, int format) {
    if (format == ctx->pix_fmt) return true;
    if (ctx->codec_id == AV_CODEC_ID_MJPEG)  // full- and limited-range 4:2:0 and 4:2:2
        return format == AV_PIX_FMT_YUVJ420P || format == AV_PIX_FMT_YUVJ422P || format == AV_PIX_FMT_YUV420P ||
               format == AV_PIX_FMT_YUV422P;
    return false;
}

}  // namespace

bool VideoEncoder::open(const VideoCodecChoice &codec, int width, int height, double fps, int quality,
                        RecordingContainer container, QString *error) {
    close();
    codec_ = codec;
    const AVCodec *enc = avcodec_find_encoder_by_name(codec.encoder);
    if (!enc) {
        if (error) *error = QStringLiteral("encoder %1 missing").arg(QLatin1String(codec.encoder));
        return false;
    }
    ctx_.reset(avcodec_alloc_context3(enc));
    ctx_->width = width & ~1;
    ctx_->height = height & ~1;
    const AVRational rate = av_d2q(fps, 1001000);
    ctx_->time_base = AVRational{rate.den, rate.num};
    ctx_->framerate = rate;
    ctx_->thread_count = 1;
    if (container == RecordingContainer::Mp4) ctx_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    else ctx_->codec_tag = codec.fourcc;
    ctx_->strict_std_compliance = FF_COMPLIANCE_UNOFFICIAL;
    const int q = qualityToQscale(quality);
    AVDictionary *options = nullptr;
    switch (codec.kind) {
    case VideoCodecKind::Xvid:
        ctx_->pix_fmt = AV_PIX_FMT_YUV420P;
        ctx_->gop_size = std::max(1, int(std::lround(fps * 2)));  // a key frame every 2 s
        ctx_->max_b_frames = 0;
        ctx_->flags |= AV_CODEC_FLAG_QSCALE;
        ctx_->global_quality = FF_QP2LAMBDA * std::max(2, q);
        break;
    case VideoCodecKind::MotionJpeg:
        ctx_->pix_fmt = AV_PIX_FMT_YUVJ420P;
        ctx_->color_range = AVCOL_RANGE_JPEG;
        ctx_->flags |= AV_CODEC_FLAG_QSCALE;
        ctx_->qmin = 1;
        ctx_->global_quality = FF_QP2LAMBDA * q;
        break;
    case VideoCodecKind::H264:
        ctx_->pix_fmt = AV_PIX_FMT_YUV420P;
        ctx_->gop_size = std::max(1, int(std::lround(fps * 2)));
        ctx_->max_b_frames = 0;
        av_dict_set(&options, "preset", "veryfast", 0);
        av_dict_set(&options, "tune", "zerolatency", 0);
        av_dict_set(&options, "crf", QByteArray::number(std::clamp(51 - quality * 33 / 100, 18, 51)).constData(), 0);
        break;
    case VideoCodecKind::Uncompressed:
        ctx_->pix_fmt = AV_PIX_FMT_YUV420P;
        break;
    }
    const int err = avcodec_open2(ctx_.get(), enc, &options);
    av_dict_free(&options);
    if (err < 0) {
        if (error) *error = QStringLiteral("%1: %2").arg(QLatin1String(codec.encoder), avErrorText(err));
        ctx_.reset();
        return false;
    }
    work_ = makeFrame();
    packet_ = makePacket();
    return true;
}

void VideoEncoder::close() {
    ctx_.reset();
    work_.reset();
    packet_.reset();
}

bool VideoEncoder::drain(const PacketSink &sink) {
    for (;;) {
        const int err = avcodec_receive_packet(ctx_.get(), packet_.get());
        if (err == AVERROR(EAGAIN) || err == AVERROR_EOF) return true;
        if (err < 0) return false;
        const bool ok = sink(packet_.get());
        av_packet_unref(packet_.get());
        if (!ok) return false;
    }
}

bool VideoEncoder::encode(const AVFrame *picture, int64_t pts, bool keyFrame, const PacketSink &sink) {
    if (!ctx_) return false;
    AVFrame *in = work_.get();
    const bool direct = picture->width == ctx_->width && picture->height == ctx_->height &&
                        encoderTakes(ctx_.get(), picture->format);
    if (direct) {
        av_frame_unref(in);
        if (av_frame_ref(in, picture) < 0) return false;
    } else {
        if (in->width != ctx_->width || in->height != ctx_->height || in->format != ctx_->pix_fmt || !in->buf[0]) {
            av_frame_unref(in);
            in->width = ctx_->width;
            in->height = ctx_->height;
            in->format = ctx_->pix_fmt;
            if (av_frame_get_buffer(in, 0) < 0) return false;
        }
        if (av_frame_make_writable(in) < 0) return false;
        if (!jpegTo420(picture, in) && !scaler_.convert(picture, in)) return false;
        in->color_range = ctx_->color_range;
    }
    in->pts = pts;
    in->quality = ctx_->global_quality;  // a fixed quantiser is taken from each picture
    in->pict_type = keyFrame ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
    in->key_frame = keyFrame;
    const int err = avcodec_send_frame(ctx_.get(), in);
    // The encoder keeps its own reference where it needs one; a borrowed picture goes back.
    if (direct) av_frame_unref(in);
    if (err < 0) return false;
    return drain(sink);
}

bool VideoEncoder::flush(const PacketSink &sink) {
    if (!ctx_) return true;
    avcodec_send_frame(ctx_.get(), nullptr);
    return drain(sink);
}

QByteArray JpegEncoder::encode(const AVFrame *picture, int quality) {
    const bool direct = picture->format == AV_PIX_FMT_YUVJ420P || picture->format == AV_PIX_FMT_YUVJ422P ||
                        picture->format == AV_PIX_FMT_YUV420P || picture->format == AV_PIX_FMT_YUV422P;
    const int format = direct ? picture->format : AV_PIX_FMT_YUVJ420P;
    if (!ctx_ || ctx_->width != picture->width || ctx_->height != picture->height || ctx_->pix_fmt != format ||
        quality_ != quality) {
        const AVCodec *enc = avcodec_find_encoder(AV_CODEC_ID_MJPEG);
        ctx_.reset(avcodec_alloc_context3(enc));
        ctx_->width = picture->width;
        ctx_->height = picture->height;
        ctx_->pix_fmt = AVPixelFormat(format);
        ctx_->color_range = picture->color_range == AVCOL_RANGE_MPEG ? AVCOL_RANGE_MPEG : AVCOL_RANGE_JPEG;
        ctx_->time_base = AVRational{1, 25};
        ctx_->flags |= AV_CODEC_FLAG_QSCALE;
        ctx_->qmin = 1;
        ctx_->global_quality = FF_QP2LAMBDA * qualityToQscale(quality);
        ctx_->strict_std_compliance = FF_COMPLIANCE_UNOFFICIAL;
        ctx_->thread_count = 1;
        if (avcodec_open2(ctx_.get(), enc, nullptr) < 0) {
            ctx_.reset();
            return {};
        }
        quality_ = quality;
        packet_ = makePacket();
        work_ = makeFrame();
    }
    AVFrame *in = work_.get();
    if (direct) {
        av_frame_unref(work_.get());
        if (av_frame_ref(work_.get(), picture) < 0) return {};
    } else {
        if (!work_->buf[0] || work_->width != picture->width || work_->height != picture->height) {
            av_frame_unref(work_.get());
            work_->width = picture->width;
            work_->height = picture->height;
            work_->format = format;
            if (av_frame_get_buffer(work_.get(), 0) < 0) return {};
        }
        if (av_frame_make_writable(work_.get()) < 0 || !scaler_.convert(picture, work_.get())) return {};
    }
    in->quality = ctx_->global_quality;
    const bool sent = avcodec_send_frame(ctx_.get(), in) >= 0;
    if (direct) av_frame_unref(work_.get());
    if (!sent || avcodec_receive_packet(ctx_.get(), packet_.get()) < 0) return {};
    QByteArray jpeg(reinterpret_cast<const char *>(packet_->data), packet_->size);
    av_packet_unref(packet_.get());
    return jpeg;
}

}  // namespace vc
