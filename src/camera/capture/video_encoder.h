#pragma once
// Encoders of the capture: the recording codec (XviD, Motion JPEG, H.264, uncompressed)
// and single JPEG pictures (stills, the live stream). Each keeps its FFmpeg context and
// its pixel-format converter between pictures.
#include <QByteArray>
#include <QString>
#include <functional>

#include "camera/capture/av_handles.h"
#include "camera/capture/codec_list.h"
#include "core/recording_files.h"

namespace vc {

// Quality 1..100 to FFmpeg's quantiser scale 1..31 (lower is better).
int qualityToQscale(int quality);

class VideoEncoder {
public:
    using PacketSink = std::function<bool(AVPacket *)>;  // false stops (write failure)

    // The size is the size of the recording; pictures of another size are scaled to it. An
    // MP4 recording takes the parameter sets once, in its header (global headers).
    bool open(const VideoCodecChoice &codec, int width, int height, double fps, int quality,
              RecordingContainer container, QString *error);
    bool isOpen() const { return ctx_ != nullptr; }
    void close();
    // Encodes one picture (any planar YUV format and size) with the given pts in
    // timeBase() units; `keyFrame` forces an intra picture (the start of a file).
    bool encode(const AVFrame *picture, int64_t pts, bool keyFrame, const PacketSink &sink);
    bool flush(const PacketSink &sink);  // the pictures an encoder still holds
    const AVCodecContext *context() const { return ctx_.get(); }
    AVRational timeBase() const { return ctx_ ? ctx_->time_base : AVRational{1, 25}; }
    const VideoCodecChoice &codec() const { return codec_; }

private:
    bool drain(const PacketSink &sink);

    VideoCodecChoice codec_{};
    CodecContextPtr ctx_;
    FramePtr work_;
    PacketPtr packet_;
    CachedScaler scaler_;
};

// JPEG pictures at a given quality; the context is reused while size, format and quality
// stay the same.
class JpegEncoder {
public:
    QByteArray encode(const AVFrame *picture, int quality);

private:
    CodecContextPtr ctx_;
    PacketPtr packet_;
    FramePtr work_;
    CachedScaler scaler_;
    int quality_ = -1;
};

}  // namespace vc
