#include "camera/capture/synthetic_source.h"

#include <QFileInfo>
#include <QUrlQuery>
#include <algorithm>
#include <cmath>
#include <cstring>

extern "C" {
#include <libavutil/imgutils.h>
}

namespace vc {

namespace {
constexpr int kNoiseTable = 1 << 16;
}

SyntheticOptions SyntheticOptions::parse(const QString &url) {
    SyntheticOptions o;
    const QString rest = url.section(QLatin1Char(':'), 1);
    for (const QString &pair : rest.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
        const QString key = pair.section(QLatin1Char('='), 0, 0).trimmed().toLower();
        const QString value = pair.section(QLatin1Char('='), 1).trimmed();
        if (key == QLatin1String("size")) {
            const QStringList wh = value.split(QLatin1Char('x'));
            if (wh.size() == 2 && wh[0].toInt() >= 16 && wh[1].toInt() >= 16)
                o.size = QSize(wh[0].toInt() & ~1, wh[1].toInt() & ~1);
        } else if (key == QLatin1String("fps")) {
            const double fps = value.toDouble();
            if (fps > 0 && fps <= 120) o.fps = fps;
        } else if (key == QLatin1String("noise")) {
            o.noise = std::clamp(value.toInt(), 0, 60);
        } else if (key == QLatin1String("motion")) {
            o.motionFile = value;
        } else if (key == QLatin1String("drop")) {
            o.dropFile = value;
        } else if (key == QLatin1String("jpeg")) {
            o.jpeg = value == QLatin1String("1");
        }
    }
    return o;
}

SyntheticScene::SyntheticScene(const SyntheticOptions &options)
    : options_(options), w_(options.size.width()), h_(options.size.height()) {
    blockW_ = std::max(2, 80 * w_ / 640);
    blockH_ = std::max(2, 200 * h_ / 480);
    blockTop_ = std::max(0, h_ - blockH_ - h_ / 12);
    // A textured scene: tiles of two brightnesses with a fine diagonal grain, so that
    // motion shows against detail and not only against a flat wall.
    baseY_.resize(size_t(w_) * h_);
    const int tile = std::max(8, w_ / 20);
    for (int y = 0; y < h_; ++y)
        for (int x = 0; x < w_; ++x) {
            const int checker = ((x / tile) ^ (y / tile)) & 1;
            const int grain = (x * 7 + y * 3) & 15;
            baseY_[size_t(y) * w_ + x] = uint8_t(100 + checker * 50 + grain + (y * 40) / h_);
        }
    noise_.resize(kNoiseTable);
    uint32_t state = 12345;
    for (int i = 0; i < kNoiseTable; ++i) {
        state = state * 1664525u + 1013904223u;
        const int span = 2 * options_.noise + 1;
        noise_[i] = int8_t(int((state >> 16) % uint32_t(span)) - options_.noise);
    }
}

int SyntheticScene::blockLeft(int64_t blockFrame) const {
    const double seconds = double(blockFrame) / options_.fps;
    const double start = w_ / 10.0 + blockW_;  // fully in view when motion begins
    const double travelled = start + seconds * w_ / 3.0;
    return int(std::fmod(travelled, double(w_ + blockW_))) - blockW_;
}

void SyntheticScene::draw(int64_t frameIndex, int64_t blockFrame, uint8_t *y, int yStride, uint8_t *u, uint8_t *v,
                          int uvStride) const {
    const int offset = int((frameIndex * 7919) % kNoiseTable);
    for (int row = 0; row < h_; ++row) {
        const uint8_t *src = baseY_.data() + size_t(row) * w_;
        uint8_t *dst = y + size_t(row) * yStride;
        const int start = (offset + row * w_) & (kNoiseTable - 1);
        if (options_.noise == 0) {
            std::memcpy(dst, src, w_);
            continue;
        }
        for (int x = 0; x < w_; ++x) {
            const int value = src[x] + noise_[(start + x) & (kNoiseTable - 1)];
            dst[x] = uint8_t(std::clamp(value, 0, 255));
        }
    }
    for (int row = 0; row < h_ / 2; ++row) {
        std::memset(u + size_t(row) * uvStride, 120, w_ / 2);
        std::memset(v + size_t(row) * uvStride, 134, w_ / 2);
    }
    if (blockFrame < 0) return;
    const int left = blockLeft(blockFrame);
    const int x0 = std::max(0, left), x1 = std::min(w_, left + blockW_);
    for (int row = blockTop_; row < std::min(h_, blockTop_ + blockH_); ++row)
        if (x1 > x0) std::memset(y + size_t(row) * yStride + x0, 25, x1 - x0);
}

SyntheticSource::SyntheticSource(const QString &url, QSize requested) : options_(SyntheticOptions::parse(url)) {
    // A size given in the URL wins; otherwise the camera takes the requested size.
    if (!url.contains(QLatin1String("size=")) && requested.isValid() && requested.width() >= 16 &&
        requested.height() >= 16)
        options_.size = QSize(requested.width() & ~1, requested.height() & ~1);
}

SyntheticSource::~SyntheticSource() { close(); }

QList<VideoFormat> SyntheticSource::formats() const {
    QList<VideoFormat> list;
    for (QSize s : {QSize(320, 240), QSize(640, 480), QSize(800, 600), QSize(1280, 720)})
        list.append({s, options_.fps, options_.jpeg ? QStringLiteral("mjpeg") : QStringLiteral("yuv420p")});
    return list;
}

bool SyntheticSource::open(std::stop_token, OpenFailure *failure) {
    close();
    if (!options_.dropFile.isEmpty() && QFileInfo::exists(options_.dropFile)) {
        if (failure) *failure = {SourceProblem::HostUnreachable, QStringLiteral("camera unreachable")};
        return false;
    }
    scene_ = std::make_unique<SyntheticScene>(options_);
    const int w = options_.size.width(), h = options_.size.height();
    par_ = avcodec_parameters_alloc();
    par_->codec_type = AVMEDIA_TYPE_VIDEO;
    par_->width = w;
    par_->height = h;
    if (options_.jpeg) {
        const AVCodec *codec = avcodec_find_encoder(AV_CODEC_ID_MJPEG);
        jpegEncoder_.reset(avcodec_alloc_context3(codec));
        jpegEncoder_->width = w;
        jpegEncoder_->height = h;
        jpegEncoder_->pix_fmt = AV_PIX_FMT_YUVJ420P;
        jpegEncoder_->time_base = AVRational{1, 25};
        jpegEncoder_->flags |= AV_CODEC_FLAG_QSCALE;
        jpegEncoder_->global_quality = FF_QP2LAMBDA * 4;
        jpegEncoder_->thread_count = 1;
        if (avcodec_open2(jpegEncoder_.get(), codec, nullptr) < 0) {
            if (failure) *failure = {SourceProblem::FormatNotSupported, QStringLiteral("JPEG encoder cannot be opened")};
            return false;
        }
        jpegFrame_ = makeFrame();
        jpegFrame_->width = w;
        jpegFrame_->height = h;
        jpegFrame_->format = AV_PIX_FMT_YUVJ420P;
        jpegFrame_->color_range = AVCOL_RANGE_JPEG;
        av_frame_get_buffer(jpegFrame_.get(), 0);
        par_->codec_id = AV_CODEC_ID_MJPEG;
        par_->format = AV_PIX_FMT_YUVJ420P;
        par_->color_range = AVCOL_RANGE_JPEG;
    } else {
        par_->codec_id = AV_CODEC_ID_RAWVIDEO;
        par_->format = AV_PIX_FMT_YUV420P;
        par_->codec_tag = 0;
        pool_ = av_buffer_pool_init(av_image_get_buffer_size(AV_PIX_FMT_YUV420P, w, h, 1), nullptr);
    }
    frameIndex_ = 0;
    start_ = std::chrono::steady_clock::now();
    return true;
}

void SyntheticSource::close() {
    avcodec_parameters_free(&par_);
    av_buffer_pool_uninit(&pool_);
    jpegEncoder_.reset();
    jpegFrame_.reset();
    scene_.reset();
}

ReadStatus SyntheticSource::read(std::stop_token stop, AVPacket *packet) {
    using namespace std::chrono;
    const auto period = duration<double>(1.0 / options_.fps);
    // Keep the camera's pace: a late reader makes it skip pictures, as a real one would.
    auto due = start_ + duration_cast<steady_clock::duration>(period * double(frameIndex_));
    const auto now = steady_clock::now();
    if (now > due + duration_cast<steady_clock::duration>(period * 2.0)) {
        const auto behind = int64_t((now - due) / period);
        dropped_ += behind;
        frameIndex_ += behind;
        due = start_ + duration_cast<steady_clock::duration>(period * double(frameIndex_));
    }
    if (!sleepUntil(stop, due)) return ReadStatus::Stopped;
    if (!options_.dropFile.isEmpty() && QFileInfo::exists(options_.dropFile)) return ReadStatus::Lost;

    const bool block = !options_.motionFile.isEmpty() && QFileInfo::exists(options_.motionFile);
    if (!block) motionSince_ = -1;
    else if (motionSince_ < 0) motionSince_ = frameIndex_;
    const int64_t blockFrame = block ? frameIndex_ - motionSince_ : -1;
    const int w = options_.size.width(), h = options_.size.height();
    if (options_.jpeg) {
        if (av_frame_make_writable(jpegFrame_.get()) < 0) return ReadStatus::Lost;
        scene_->draw(frameIndex_, blockFrame, jpegFrame_->data[0], jpegFrame_->linesize[0], jpegFrame_->data[1],
                     jpegFrame_->data[2], jpegFrame_->linesize[1]);
        jpegFrame_->pts = frameIndex_;
        jpegFrame_->quality = jpegEncoder_->global_quality;
        if (avcodec_send_frame(jpegEncoder_.get(), jpegFrame_.get()) < 0 ||
            avcodec_receive_packet(jpegEncoder_.get(), packet) < 0)
            return ReadStatus::Lost;
    } else {
        AVBufferRef *buf = av_buffer_pool_get(pool_);
        if (!buf) return ReadStatus::Lost;
        uint8_t *y = buf->data, *u = y + size_t(w) * h, *v = u + size_t(w / 2) * (h / 2);
        scene_->draw(frameIndex_, blockFrame, y, w, u, v, w / 2);
        av_packet_unref(packet);
        packet->buf = buf;
        packet->data = buf->data;
        packet->size = int(buf->size);
        packet->flags |= AV_PKT_FLAG_KEY;
    }
    packet->pts = packet->dts = frameIndex_;
    ++frameIndex_;
    return ReadStatus::Packet;
}

}  // namespace vc
