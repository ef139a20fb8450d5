#pragma once
// A camera FFmpeg opens: a network stream (rtsp://, http(s):// MJPEG, ...), a local video
// file played in a loop at its own rate, or a V4L2 device through FFmpeg's video4linux2
// input. Every blocking call has a deadline through FFmpeg's interrupt callback; the host
// name of a network camera is looked up first with a deadline of its own (HostLookup).
//
// A camera URL cannot steer FFmpeg elsewhere: each source opens only the protocols its
// scheme needs (protocolWhitelist), so a redirect, a playlist or a session description
// naming a file, a pipe or another protocol is refused; a file is opened as a file whatever
// its name looks like. Probing reads a bounded amount of data for a bounded time.
#include <QSize>
#include <QString>
#include <chrono>
#include <deque>

#include "camera/capture/av_handles.h"
#include "camera/capture/host_lookup.h"
#include "camera/capture/video_source.h"

namespace vc {

class FfmpegSource : public VideoSource {
public:
    enum class Kind { Network, File, V4l2 };
    FfmpegSource(const QString &url, Kind kind, int inputIndex, QSize requested);
    ~FfmpegSource() override;
    bool open(std::stop_token stop, OpenFailure *failure) override;
    ReadStatus read(std::stop_token stop, AVPacket *packet) override;
    void close() override;
    const AVCodecParameters *codecParameters() const override;
    double frameRate() const override { return fps_; }
    bool fixedSize() const override { return kind_ != Kind::V4l2; }
    Kind kind() const { return kind_; }
    QList<VideoFormat> formats() const override;

    // How the URL-kind table (url_kinds.h) says an address is opened.
    static Kind kindOfUrl(const QString &url);
    // The protocols FFmpeg may use for a source (url_kinds.h, protocolWhitelist).
    static QByteArray protocolWhitelist(const QString &url, Kind kind);

private:
    static int interruptCallback(void *opaque);
    bool openWith(const char *inputFormat, AVDictionary **options, OpenFailure *failure);
    bool lookUpHost(std::stop_token stop, OpenFailure *failure);
    bool openInput(std::stop_token stop, OpenFailure *failure);
    bool describedBySession() const;
    void measureRate();
    void armDeadline(std::chrono::milliseconds ms);

    QString url_;
    Kind kind_;
    int inputIndex_;
    QSize requested_;
    HostLookup lookup_;
    InputContextPtr input_;
    int stream_ = -1;
    double fps_ = 25;
    std::deque<PacketPtr> pending_;  // read while measuring the rate, handed out first
    bool intraOnly_ = true;
    std::stop_token stop_;
    std::chrono::steady_clock::time_point deadline_;
    // File playback clock: when pts `firstPts_` is due, and the offset of each new loop.
    std::chrono::steady_clock::time_point playStart_;
    int64_t firstPts_ = AV_NOPTS_VALUE;
    int64_t loopOffsetUs_ = 0, lastPtsUs_ = 0;
};

}  // namespace vc
