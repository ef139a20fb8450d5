/*
 * Builds test-camera pictures with no hardware. SyntheticOptions::parse reads settings from the
 * URL; SyntheticScene precomputes a textured background and a noise table, then draws each frame,
 * a moving dark block and a caption band; SyntheticSource paces frames to the configured rate and
 * hands them out as raw 4:2:0 packets or MJPEG packets. Two option files act as switches checked
 * on every read: one makes the camera unreachable and the other starts the block. open must
 * succeed before read, and close releases all that open built.
 */
#include "camera/capture/synthetic_source.h"

#include <QColor>
#include <QFileInfo>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QTime>
#include <QUrlQuery>
#include <algorithm>
#include <cmath>
#include <cstring>

extern "C" {
#include <libavutil/imgutils.h>
}

namespace vc {

namespace {
// The size is a power of two, so indices wrap with a mask, & (kNoiseTable - 1), instead of a
// modulo.
constexpr int kNoiseTable = 1 << 16;

// drawCaption re-renders only when this string changes, so at most once a second.
QString captionTime() { return QTime::currentTime().toString(QStringLiteral("HH:mm:ss")); }
}

SyntheticOptions SyntheticOptions::parse(const QString &url) {
    SyntheticOptions o;
    // Everything after the first colon is split on '&' into key=value pairs; unknown keys are
    // ignored, and a rejected value leaves the default.
    const QString rest = url.section(QLatin1Char(':'), 1);
    for (const QString &pair : rest.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
        const QString key = pair.section(QLatin1Char('='), 0, 0).trimmed().toLower();
        const QString value = pair.section(QLatin1Char('='), 1).trimmed();
        if (key == QLatin1String("size")) {
            const QStringList wh = value.split(QLatin1Char('x'));
            // The sizes any capture accepts: a typo in sources.lst never asks for a picture of
            // gigabytes.
            const auto usable = [](const QString &n) { return n.toInt() >= 16 && n.toInt() <= 8192; };
            if (wh.size() == 2 && usable(wh[0]) && usable(wh[1]))
                o.size = QSize(wh[0].toInt() & ~1, wh[1].toInt() & ~1);
        } else if (key == QLatin1String("fps")) {
            const double fps = value.toDouble();
            // Rates outside (0, 120] keep the default.
            if (fps > 0 && fps <= 120) o.fps = fps;
        } else if (key == QLatin1String("noise")) {
            // Noise amplitude in luma steps, clamped to 0..60; 0 turns per-pixel noise off in
            // draw.
            o.noise = std::clamp(value.toInt(), 0, 60);
        } else if (key == QLatin1String("motion")) {
            o.motionFile = value;
        } else if (key == QLatin1String("drop")) {
            o.dropFile = value;
        } else if (key == QLatin1String("jpeg")) {
            // Only the exact value 1 switches jpeg on; any other value switches it off, and the
            // clock key below works the same way.
            o.jpeg = value == QLatin1String("1");
        } else if (key == QLatin1String("scene")) {
            o.scene = value.toLower();
        } else if (key == QLatin1String("tint")) {
            o.tint = value;
        } else if (key == QLatin1String("label")) {
            o.label = value;
        } else if (key == QLatin1String("clock")) {
            o.clock = value == QLatin1String("1");
        }
    }
    return o;
}

SyntheticScene::SyntheticScene(const SyntheticOptions &options)
    : options_(options), w_(options.size.width()), h_(options.size.height()) {
    // Sizes scale from 640x480: there the block is 80x200 and blockTop_ is 480-200-40 = 240, above
    // the bottom twelfth.
    blockW_ = std::max(2, 80 * w_ / 640);
    blockH_ = std::max(2, 200 * h_ / 480);
    blockTop_ = std::max(0, h_ - blockH_ - h_ / 12);
    // A textured scene: tiles of two brightnesses with a fine diagonal grain, so that
    // motion shows against detail and not only against a flat wall.
    baseY_.resize(size_t(w_) * h_);
    // A tile is a twentieth of the width, at least 8 pixels: 32 at 640 wide.
    const int tile = std::max(8, w_ / 20);
    const QString &scene = options_.scene;
    for (int y = 0; y < h_; ++y)
        for (int x = 0; x < w_; ++x) {
            int pattern;
            if (scene == QLatin1String("stripes")) {
                pattern = ((x + y / 2) / tile) & 1;
            } else if (scene == QLatin1String("rings")) {
                const int dx = x - w_ / 2, dy = y - h_ / 2;
                pattern = int(std::sqrt(double(dx * dx + dy * dy)) / tile) & 1;
            } else if (scene == QLatin1String("bricks")) {
                // Courses are tile/2+1 rows high, odd courses shift their joints by half a tile,
                // and joint pixels are mortar (pattern 0).
                const int course = y / (tile / 2 + 1);
                const bool mortar = y % (tile / 2 + 1) == 0 || (x + (course & 1) * tile / 2) % tile == 0;
                pattern = mortar ? 0 : 1;
            } else {
                pattern = ((x / tile) ^ (y / tile)) & 1;
            }
            const int grain = (x * 7 + y * 3) & 15;
            // Luma is 100, plus 0 or 50 for the pattern, plus 0..15 of grain, plus 0..39 of
            // downward gradient: always 100..204, so no clipping.
            baseY_[size_t(y) * w_ + x] = uint8_t(100 + pattern * 50 + grain + (y * 40) / h_);
        }
    const QColor tint(QLatin1Char('#') + options_.tint);
    // The option is the colour's digits without '#'. With tint=ff0000, u_ = 128-21 = 107 and v_ =
    // 128+63 = 191; an empty or invalid tint leaves u_ and v_ unchanged.
    if (!options_.tint.isEmpty() && tint.isValid()) {
        // BT.601 colour difference of the tint, at half strength so the texture stays readable.
        const double r = tint.red(), g = tint.green(), b = tint.blue();
        u_ = uint8_t(std::clamp(128 + int((-0.169 * r - 0.331 * g + 0.5 * b) / 2), 0, 255));
        v_ = uint8_t(std::clamp(128 + int((0.5 * r - 0.419 * g - 0.081 * b) / 2), 0, 255));
    }
    noise_.resize(kNoiseTable);
    // With a fixed seed, the noise is the same on every run for a given noise level.
    uint32_t state = 12345;
    for (int i = 0; i < kNoiseTable; ++i) {
        state = state * 1664525u + 1013904223u;
        const int span = 2 * options_.noise + 1;
        // The upper 16 bits of the state are reduced to -noise..noise: noise=10 gives span 21 and
        // values -10..10, and noise=0 gives all zeros.
        noise_[i] = int8_t(int((state >> 16) % uint32_t(span)) - options_.noise);
    }
}

int SyntheticScene::blockLeft(int64_t blockFrame) const {
    // blockFrame counts frames since motion began, so the block always starts from the same spot.
    const double seconds = double(blockFrame) / options_.fps;
    const double start = w_ / 10.0 + blockW_;  // fully in view when motion begins
    const double travelled = start + seconds * w_ / 3.0;
    // Wraps over w_ + blockW_, then shifts by -blockW_, so the block leaves on the right and
    // returns hidden on the left. At 640 wide: start 144, left 64 at frame 0, about 213 pixels a
    // second, and left -80 when travelled reaches 720.
    return int(std::fmod(travelled, double(w_ + blockW_))) - blockW_;
}

void SyntheticScene::draw(int64_t frameIndex, int64_t blockFrame, uint8_t *y, int yStride, uint8_t *u, uint8_t *v,
                          int uvStride) const {
    // Shifts where each frame starts reading the noise table, so the grain changes between frames
    // instead of standing still.
    const int offset = int((frameIndex * 7919) % kNoiseTable);
    for (int row = 0; row < h_; ++row) {
        const uint8_t *src = baseY_.data() + size_t(row) * w_;
        uint8_t *dst = y + size_t(row) * yStride;
        // Each row continues w_ entries after the previous row, wrapped by the mask.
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
    // The chroma planes are flat, half width and half height, filled with u_ and v_.
    for (int row = 0; row < h_ / 2; ++row) {
        std::memset(u + size_t(row) * uvStride, u_, w_ / 2);
        std::memset(v + size_t(row) * uvStride, v_, w_ / 2);
    }
    // A negative blockFrame means no motion, so only the background is drawn.
    if (blockFrame < 0) return;
    const int left = blockLeft(blockFrame);
    // Clipped to the picture: a block partly off an edge draws its visible part, and one wholly
    // off draws nothing.
    const int x0 = std::max(0, left), x1 = std::min(w_, left + blockW_);
    for (int row = blockTop_; row < std::min(h_, blockTop_ + blockH_); ++row)
        if (x1 > x0) std::memset(y + size_t(row) * yStride + x0, 25, x1 - x0);
}

void SyntheticScene::drawCaption(const QString &hhmmss, uint8_t *y, int yStride) const {
    // With neither a label nor a clock there is nothing to draw.
    if (options_.label.isEmpty() && !options_.clock) return;
    // A fourteenth of the height, at least 12 rows: 34 rows at 480 high.
    const int band = std::max(12, h_ / 14);
    if (caption_.empty() || captionTime_ != hhmmss) {
        // Rendered once a second: the clock only changes that often.
        QImage img(w_, band, QImage::Format_Grayscale8);
        img.fill(0);
        QPainter p(&img);
        QFont font;
        font.setPixelSize(band * 3 / 4);
        font.setBold(true);
        p.setFont(font);
        p.setPen(QColor(255, 255, 255));
        // Text keeps a margin of a third of the band on both sides, with the label on the left and
        // the clock on the right.
        const QRect area(band / 3, 0, w_ - 2 * (band / 3), band);
        p.drawText(area, Qt::AlignLeft | Qt::AlignVCenter, options_.label);
        if (options_.clock) p.drawText(area, Qt::AlignRight | Qt::AlignVCenter, hhmmss);
        p.end();
        caption_.resize(size_t(w_) * band);
        // Copies only w_ bytes of each scan line, because QImage pads its lines to multiples of 4
        // bytes.
        for (int row = 0; row < band; ++row) std::memcpy(&caption_[size_t(row) * w_], img.constScanLine(row), w_);
        captionTime_ = hhmmss;
    }
    // White text on a darkened band across the top.
    for (int row = 0; row < std::min(band, h_); ++row) {
        uint8_t *dst = y + size_t(row) * yStride;
        const uint8_t *text = &caption_[size_t(row) * w_];
        // Text pixels 1..255 become 40..235, and the band's other pixels keep a third of their
        // value, so 180 becomes 60.
        for (int x = 0; x < w_; ++x) dst[x] = uint8_t(text[x] > 0 ? 40 + text[x] * 195 / 255 : dst[x] / 3);
    }
}

// A requested size smaller than 16 on either side is ignored and the parsed size stays; a valid
// one is rounded down to even, so 321x241 becomes 320x240.
SyntheticSource::SyntheticSource(const QString &url, QSize requested) : options_(SyntheticOptions::parse(url)) {
    // A size given in the URL wins; otherwise the camera takes the requested size.
    if (!url.contains(QLatin1String("size=")) && requested.isValid() && requested.width() >= 16 &&
        requested.height() >= 16)
        options_.size = QSize(requested.width() & ~1, requested.height() & ~1);
}

SyntheticSource::~SyntheticSource() { close(); }

QList<VideoFormat> SyntheticSource::formats() const {
    QList<VideoFormat> list;
    // Lists four fixed sizes at the configured rate and format, whatever size this source
    // produces.
    for (QSize s : {QSize(320, 240), QSize(640, 480), QSize(800, 600), QSize(1280, 720)})
        list.append({s, options_.fps, options_.jpeg ? QStringLiteral("mjpeg") : QStringLiteral("yuv420p")});
    return list;
}

bool SyntheticSource::open(std::stop_token, OpenFailure *failure) {
    close();
    // The drop file stands for an unreachable camera; it is checked on each open and each read.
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
        // With a constant quantiser, global_quality of FF_QP2LAMBDA * 4 means quantiser 4, and
        // read copies it into each frame's quality.
        jpegEncoder_->flags |= AV_CODEC_FLAG_QSCALE;
        jpegEncoder_->global_quality = FF_QP2LAMBDA * 4;
        // One thread lets read take each frame's packet straight after sending the frame.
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
        // One frame buffer is reused for every picture, so read makes it writable before drawing.
        av_frame_get_buffer(jpegFrame_.get(), 0);
        par_->codec_id = AV_CODEC_ID_MJPEG;
        par_->format = AV_PIX_FMT_YUVJ420P;
        par_->color_range = AVCOL_RANGE_JPEG;
    } else {
        par_->codec_id = AV_CODEC_ID_RAWVIDEO;
        par_->format = AV_PIX_FMT_YUV420P;
        par_->codec_tag = 0;
        // Each pool buffer holds one packed 4:2:0 picture (alignment 1): at 640x480 that is 307200
        // + 2 x 76800 = 460800 bytes, which read splits into three planes.
        pool_ = av_buffer_pool_init(av_image_get_buffer_size(AV_PIX_FMT_YUV420P, w, h, 1), nullptr);
    }
    // Pacing restarts at open, so frame 0 is due at start_.
    frameIndex_ = 0;
    start_ = std::chrono::steady_clock::now();
    return true;
}

void SyntheticSource::close() {
    // Each free and reset clears its pointer, so close may run before open and again from the
    // destructor.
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
    // Only a reader more than two periods late skips frames. At 25 fps (40 ms), one 130 ms late
    // skips 3: frameIndex_ and dropped_ grow by 3, and the new due time lies 10 ms in the past.
    if (now > due + duration_cast<steady_clock::duration>(period * 2.0)) {
        const auto behind = int64_t((now - due) / period);
        dropped_ += behind;
        frameIndex_ += behind;
        due = start_ + duration_cast<steady_clock::duration>(period * double(frameIndex_));
    }
    // A false return means stop was requested during the wait.
    if (!sleepUntil(stop, due)) return ReadStatus::Stopped;
    // While the drop file exists, each read reports Lost.
    if (!options_.dropFile.isEmpty() && QFileInfo::exists(options_.dropFile)) return ReadStatus::Lost;

    const bool block = !options_.motionFile.isEmpty() && QFileInfo::exists(options_.motionFile);
    // motionSince_ holds the frame at which the motion file appeared; removing the file resets it,
    // so the next motion restarts the block from its first position.
    if (!block) motionSince_ = -1;
    else if (motionSince_ < 0) motionSince_ = frameIndex_;
    const int64_t blockFrame = block ? frameIndex_ - motionSince_ : -1;
    const int w = options_.size.width(), h = options_.size.height();
    if (options_.jpeg) {
        if (av_frame_make_writable(jpegFrame_.get()) < 0) return ReadStatus::Lost;
        scene_->draw(frameIndex_, blockFrame, jpegFrame_->data[0], jpegFrame_->linesize[0], jpegFrame_->data[1],
                     jpegFrame_->data[2], jpegFrame_->linesize[1]);
        scene_->drawCaption(captionTime(), jpegFrame_->data[0], jpegFrame_->linesize[0]);
        jpegFrame_->pts = frameIndex_;
        jpegFrame_->quality = jpegEncoder_->global_quality;
        if (avcodec_send_frame(jpegEncoder_.get(), jpegFrame_.get()) < 0 ||
            avcodec_receive_packet(jpegEncoder_.get(), packet) < 0)
            return ReadStatus::Lost;
    } else {
        AVBufferRef *buf = av_buffer_pool_get(pool_);
        if (!buf) return ReadStatus::Lost;
        // The plane pointers follow the packed layout from open, with strides w and w/2.
        uint8_t *y = buf->data, *u = y + size_t(w) * h, *v = u + size_t(w / 2) * (h / 2);
        scene_->draw(frameIndex_, blockFrame, y, w, u, v, w / 2);
        scene_->drawCaption(captionTime(), y, w);
        // Clears what the packet held before it takes the pool buffer, which goes back to the pool
        // when the packet is unreferenced.
        av_packet_unref(packet);
        packet->buf = buf;
        packet->data = buf->data;
        packet->size = int(buf->size);
        // Every raw picture stands alone, so each packet is a key frame.
        packet->flags |= AV_PKT_FLAG_KEY;
    }
    // Timestamps are frame numbers, so skipped frames leave gaps in them.
    packet->pts = packet->dts = frameIndex_;
    ++frameIndex_;
    return ReadStatus::Packet;
}

}  // namespace vc
