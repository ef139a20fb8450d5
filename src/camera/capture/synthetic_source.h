#pragma once
// The "synthetic:" camera: a static, textured, deterministic scene with a little sensor
// noise. While the file named by "motion=" exists, a dark person-sized block (80 x 200 at
// 640 x 480, scaled with the size) crosses the picture at a third of its width a second.
// While the file named by "drop=" exists, the camera is unreachable: reading reports the
// source lost and opening fails, as a network camera that went down.
// Options after the colon, key=value joined by "&": size=WxH (640x480), fps (25),
// noise (amplitude, 2), motion (file path), drop (file path), jpeg=1 (deliver JPEG packets), scene (the
// texture: checker, stripes, rings or bricks; checker), tint=RRGGBB (the picture's colour;
// a neutral grey when absent), label (a name drawn at the top left), clock=1 (the time of
// day drawn at the top right, so a frozen picture shows).
#include <QString>
#include <vector>

#include "camera/capture/av_handles.h"
#include "camera/capture/video_source.h"

extern "C" {
#include <libavutil/buffer.h>
}

namespace vc {

struct SyntheticOptions {
    QSize size{640, 480};
    double fps = 25;
    int noise = 2;
    QString motionFile;
    QString dropFile;
    bool jpeg = false;
    QString scene;       // empty: checker
    QString tint;        // "RRGGBB"; empty: neutral
    QString label;
    bool clock = false;
    static SyntheticOptions parse(const QString &url);  // "synthetic:size=320x240&fps=10"
};

// The scene of a synthetic camera. draw() is deterministic: the same frame index and
// block phase give the same picture. The block (a person walking by) comes in fully in
// view near the left edge when motion begins and walks right, wrapping round.
class SyntheticScene {
public:
    explicit SyntheticScene(const SyntheticOptions &options);
    // Draws picture `frameIndex` (time = frameIndex / fps) into yuv420p planes; the block,
    // when `blockFrame` >= 0, as it stands `blockFrame` pictures after motion began.
    void draw(int64_t frameIndex, int64_t blockFrame, uint8_t *y, int yStride, uint8_t *u, uint8_t *v,
              int uvStride) const;
    // Left edge of the block `blockFrame` pictures after motion began (negative while it
    // wraps round from the right edge).
    int blockLeft(int64_t blockFrame) const;
    QSize blockSize() const { return {blockW_, blockH_}; }
    // Draws the label and the clock (for the time of day `hhmmss`) over a drawn picture.
    void drawCaption(const QString &hhmmss, uint8_t *y, int yStride) const;
    int blockTop() const { return blockTop_; }

private:
    SyntheticOptions options_;
    int w_, h_, blockW_, blockH_, blockTop_;
    std::vector<uint8_t> baseY_;
    std::vector<int8_t> noise_;  // 64 Ki values in [-noise, noise]
    uint8_t u_ = 120, v_ = 134;  // the picture's colour
    mutable QString captionTime_;          // the time the cached caption shows
    mutable std::vector<uint8_t> caption_;  // label and clock, one byte per pixel, 0 = clear
};

class SyntheticSource : public VideoSource {
public:
    SyntheticSource(const QString &url, QSize requested);
    ~SyntheticSource() override;
    bool open(std::stop_token stop, OpenFailure *failure) override;
    ReadStatus read(std::stop_token stop, AVPacket *packet) override;
    void close() override;
    const AVCodecParameters *codecParameters() const override { return par_; }
    double frameRate() const override { return options_.fps; }
    bool fixedSize() const override { return false; }
    QList<VideoFormat> formats() const override;

private:
    SyntheticOptions options_;
    AVCodecParameters *par_ = nullptr;
    AVBufferPool *pool_ = nullptr;
    std::unique_ptr<SyntheticScene> scene_;
    CodecContextPtr jpegEncoder_;
    FramePtr jpegFrame_;
    int64_t frameIndex_ = 0;
    std::chrono::steady_clock::time_point start_;
    int64_t motionSince_ = -1;  // the picture in which the motion file was first seen
};

}  // namespace vc
