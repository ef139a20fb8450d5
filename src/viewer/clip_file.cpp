/*
 * Wraps FFmpeg for one recording. open picks the best video stream and opens its decoder;
 * decodeOne feeds packets of that stream until a frame comes out, and toImage converts it to RGB32
 * through a cached swscale context. Timestamps become milliseconds from the stream's start via
 * timeBase_ and startPts_. seek jumps to the keyframe before the target and decodes forward. close
 * runs before each open and on each failure, so a half-opened file never remains.
 */
#include "viewer/clip_file.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <QFile>
#include <QFileInfo>
#include <cmath>

namespace vc {

ClipFile::~ClipFile() { close(); }

void ClipFile::close() {
    sws_freeContext(scaler_);
    scaler_ = nullptr;
    av_packet_free(&packet_);
    av_frame_free(&decoded_);
    avcodec_free_context(&codec_);
    avformat_close_input(&format_);
    // isOpen follows codec_, which avcodec_free_context has just nulled.
    stream_ = -1;
    durationMs_ = 0;
    draining_ = false;
}

bool ClipFile::open(const QString &file, QString *error) {
    close();
    auto fail = [&](const QString &why) {
        if (error) *error = why;
        close();
        return false;
    };
    if (!QFileInfo::exists(file)) return fail(QStringLiteral("no such file"));
    if (avformat_open_input(&format_, QFile::encodeName(file).constData(), nullptr, nullptr) < 0)
        return fail(QStringLiteral("not a recording"));
    if (avformat_find_stream_info(format_, nullptr) < 0) return fail(QStringLiteral("no stream information"));
    const AVCodec *decoder = nullptr;
    stream_ = av_find_best_stream(format_, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (stream_ < 0 || !decoder) return fail(QStringLiteral("no video"));
    const AVStream *stream = format_->streams[stream_];
    codec_ = avcodec_alloc_context3(decoder);
    if (!codec_ || avcodec_parameters_to_context(codec_, stream->codecpar) < 0 ||
        avcodec_open2(codec_, decoder, nullptr) < 0)
        return fail(QStringLiteral("the video cannot be decoded"));
    decoded_ = av_frame_alloc();
    packet_ = av_packet_alloc();
    timeBase_ = av_q2d(stream->time_base);
    // A stream without a start time counts from pts 0.
    startPts_ = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
    const AVRational rate = stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
    // The average rate is preferred, with the real base rate as fallback: 25/1 gives 40 ms, and
    // 30000/1001 gives 33 ms; never less than 1.
    if (rate.num > 0 && rate.den > 0) frameMs_ = std::max<qint64>(1, std::llround(1000.0 * rate.den / rate.num));
    // The stream duration is in its time base (90000 units at 1/90000 is 1000 ms); the container
    // duration is in AV_TIME_BASE microseconds, divided by 1000.
    if (stream->duration != AV_NOPTS_VALUE) durationMs_ = std::llround(stream->duration * timeBase_ * 1000.0);
    else if (format_->duration != AV_NOPTS_VALUE) durationMs_ = format_->duration / (AV_TIME_BASE / 1000);
    return true;
}

QSize ClipFile::size() const { return codec_ ? QSize(codec_->width, codec_->height) : QSize(); }

QImage ClipFile::toImage(const AVFrame *frame) {
    // The JPEG formats are the plain ones at full range; said so, swscale converts them right.
    AVPixelFormat format = AVPixelFormat(frame->format);
    bool fullRange = frame->color_range == AVCOL_RANGE_JPEG;
    switch (format) {
    case AV_PIX_FMT_YUVJ420P: format = AV_PIX_FMT_YUV420P; fullRange = true; break;
    case AV_PIX_FMT_YUVJ422P: format = AV_PIX_FMT_YUV422P; fullRange = true; break;
    case AV_PIX_FMT_YUVJ444P: format = AV_PIX_FMT_YUV444P; fullRange = true; break;
    default: break;
    }
    // The cached context is reused while size and format stay the same; the output keeps the
    // frame's size.
    scaler_ = sws_getCachedContext(scaler_, frame->width, frame->height, format, frame->width, frame->height,
                                   AV_PIX_FMT_RGB32, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!scaler_) return {};
    int *inverse = nullptr, *table = nullptr, sourceRange = 0, targetRange = 0, brightness = 0, contrast = 0, saturation = 0;
    if (sws_getColorspaceDetails(scaler_, &inverse, &sourceRange, &table, &targetRange, &brightness, &contrast,
                                 &saturation) >= 0)
        sws_setColorspaceDetails(scaler_, inverse, fullRange ? 1 : 0, table, targetRange, brightness, contrast, saturation);
    QImage image(frame->width, frame->height, QImage::Format_RGB32);
    uint8_t *planes[4] = {image.bits(), nullptr, nullptr, nullptr};
    const int strides[4] = {int(image.bytesPerLine()), 0, 0, 0};
    // Writes one packed plane straight into the image's buffer, with its own line stride.
    sws_scale(scaler_, frame->data, frame->linesize, 0, frame->height, planes, strides);
    return image;
}

bool ClipFile::decodeOne(ClipFrame *frame) {
    if (!codec_) return false;
    for (;;) {
        // The decoder is asked for a frame first, since frames from earlier packets may still be
        // inside it.
        const int got = avcodec_receive_frame(codec_, decoded_);
        if (got == 0) {
            const qint64 pts = decoded_->best_effort_timestamp != AV_NOPTS_VALUE ? decoded_->best_effort_timestamp : decoded_->pts;
            // For example, pts 183000 with start 3000 and a 1/90000 time base gives 2000 ms.
            frame->ms = pts == AV_NOPTS_VALUE ? 0 : std::llround((pts - startPts_) * timeBase_ * 1000.0);
            frame->image = toImage(decoded_);
            av_frame_unref(decoded_);
            // A failed conversion counts as no frame, which ends playback.
            return !frame->image.isNull();
        }
        if (got == AVERROR_EOF) return false;
        // Once drained, a decoder still asking for input has nothing more to give.
        if (draining_) return false;
        // The decoder wants input: the next packet of the video stream.
        int read;
        // Packets of other streams, such as audio, are read and discarded.
        while ((read = av_read_frame(format_, packet_)) >= 0 && packet_->stream_index != stream_)
            av_packet_unref(packet_);
        if (read < 0) {
            // At end of file or on a read error, a null packet flushes the decoder; the loop keeps
            // taking its remaining frames until it reports AVERROR_EOF.
            draining_ = true;
            avcodec_send_packet(codec_, nullptr);
            continue;
        }
        const int sent = avcodec_send_packet(codec_, packet_);
        av_packet_unref(packet_);
        if (sent < 0 && sent != AVERROR(EAGAIN)) continue;  // a damaged packet: skip it
    }
}

bool ClipFile::next(ClipFrame *frame) { return decodeOne(frame); }

bool ClipFile::seek(qint64 ms, ClipFrame *frame) {
    if (!codec_) return false;
    // For example, 2000 ms with a 1/90000 time base and start 3000 gives target 183000. A negative
    // ms counts as 0.
    const qint64 target = startPts_ + qint64(std::max<qint64>(0, ms) / 1000.0 / timeBase_);
    av_seek_frame(format_, stream_, target, AVSEEK_FLAG_BACKWARD);
    // Frames left from before the jump are discarded, and draining is cleared so reading resumes.
    avcodec_flush_buffers(codec_);
    draining_ = false;
    ClipFrame candidate;
    bool any = false;
    while (decodeOne(&candidate)) {
        *frame = candidate;
        any = true;
        // Half a frame of tolerance: with 40 ms frames, a frame at 1980 ms serves a request for
        // 2000 ms.
        if (candidate.ms + frameMs_ / 2 >= ms) return true;
    }
    return any;  // past the end: the last frame
}

}  // namespace vc
