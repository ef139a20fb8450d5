#include "camera/capture/ffmpeg_source.h"

#include <QFileInfo>
#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "camera/capture/device_inputs.h"
#include "camera/capture/url_kinds.h"

extern "C" {
#include <libavutil/time.h>
}

namespace vc {

using namespace std::chrono;

namespace {
constexpr milliseconds kLookupDeadline{5000};
constexpr milliseconds kOpenDeadline{10000};
constexpr milliseconds kReadDeadline{5000};
// Probing a stream for its parameters: at most this many bytes and microseconds of it. A
// network camera announces its stream (RTSP's description) and sends a picture at once;
// a second of it is plenty (a third of a second measured no faster start, docs/PERFORMANCE.md),
// and every second more is a second the camera is not live.
constexpr const char *kProbeSize = "2000000";
constexpr const char *kAnalyzeDuration = "3000000";
constexpr const char *kNetworkProbeSize = "500000";
constexpr const char *kNetworkAnalyzeDuration = "1000000";
// A network camera's frame rate from three frame intervals instead of twenty: its
// timestamps come from the camera's clock, and seventeen pictures more are 0.7 s at 25 fps
// before the camera is live.
constexpr int kNetworkRateFrames = 3;
// A probe that stops after the first packet (FFmpeg's smallest probe size).
constexpr int64_t kOnePacketProbe = 32;
}  // namespace

bool sleepUntil(std::stop_token stop, steady_clock::time_point until) {
    // One waiting place per thread: no allocation per picture.
    thread_local std::mutex m;
    thread_local std::condition_variable_any cv;
    std::unique_lock lock(m);
    return !cv.wait_until(lock, stop, until, [] { return false; }) && !stop.stop_requested();
}

FfmpegSource::Kind FfmpegSource::kindOfUrl(const QString &url) {
    switch (urlKindRow(urlKindOf(url)).opener) {
    case SourceOpener::FfmpegNetwork: return Kind::Network;
    case SourceOpener::FfmpegDevice: return Kind::V4l2;
    default: return Kind::File;
    }
}

QByteArray FfmpegSource::protocolWhitelist(const QString &url, Kind kind) {
    switch (kind) {
    case Kind::V4l2: return {};
    case Kind::File: return vc::protocolWhitelist(url, UrlKind::File);
    case Kind::Network: break;
    }
    return vc::protocolWhitelist(url, urlKindOf(url));
}

FfmpegSource::FfmpegSource(const QString &url, Kind kind, int inputIndex, QSize requested)
    : url_(url), kind_(kind), inputIndex_(inputIndex), requested_(requested) {}

FfmpegSource::~FfmpegSource() { close(); }

int FfmpegSource::interruptCallback(void *opaque) {
    auto *self = static_cast<FfmpegSource *>(opaque);
    return self->stop_.stop_requested() || steady_clock::now() > self->deadline_;
}

void FfmpegSource::armDeadline(milliseconds ms) { deadline_ = steady_clock::now() + ms; }

const AVCodecParameters *FfmpegSource::codecParameters() const {
    return input_ && stream_ >= 0 ? input_->streams[stream_]->codecpar : nullptr;
}

QList<VideoFormat> FfmpegSource::formats() const {
    const AVCodecParameters *par = codecParameters();
    if (!par) return {};
    const AVCodecDescriptor *desc = avcodec_descriptor_get(par->codec_id);
    return {VideoFormat{QSize(par->width, par->height), fps_,
                        desc ? QString::fromLatin1(desc->name) : QString()}};
}

bool FfmpegSource::openWith(const char *inputFormat, AVDictionary **options, OpenFailure *failure) {
    AVFormatContext *ctx = avformat_alloc_context();
    ctx->interrupt_callback = {&FfmpegSource::interruptCallback, this};
    const AVInputFormat *format = inputFormat ? av_find_input_format(inputFormat) : nullptr;
    QString path = url_;
    if (kind_ == Kind::File) {
        // "file:" first: a name such as "pipe:0" or "concat:a|b" stays a file name.
        if (path.startsWith(QLatin1String("file://"))) path = path.mid(7);
        path.prepend(QLatin1String("file:"));
    }
    armDeadline(kOpenDeadline);
    const int err = avformat_open_input(&ctx, path.toUtf8().constData(), format, options);
    if (err < 0) {
        *failure = {sourceProblemOfError(err), avErrorText(err)};
        return false;  // avformat_open_input freed ctx
    }
    input_.reset(ctx);
    return true;
}

bool FfmpegSource::lookUpHost(std::stop_token stop, OpenFailure *failure) {
    char host[1024] = {};
    av_url_split(nullptr, 0, nullptr, 0, host, sizeof host, nullptr, nullptr, 0, url_.toUtf8().constData());
    switch (lookup_.lookUp(host, steady_clock::now() + kLookupDeadline, stop)) {
    case HostLookup::Result::Found: return true;
    case HostLookup::Result::NotFound:
        *failure = {SourceProblem::HostUnreachable, QStringLiteral("host name not found")};
        return false;
    case HostLookup::Result::TimedOut:
        *failure = {SourceProblem::HostUnreachable, QStringLiteral("no answer to the host name lookup")};
        return false;
    case HostLookup::Result::Stopped: break;
    }
    *failure = {SourceProblem::Other, QStringLiteral("stopped")};
    return false;
}

bool FfmpegSource::openInput(std::stop_token stop, OpenFailure *why) {
    AVDictionary *options = nullptr;
    bool opened = false;
    if (kind_ == Kind::V4l2) {
        QString missing;
        if (!loadDeviceInputs(&missing)) {
            *why = {SourceProblem::Other, missing};
            return false;
        }
        const QByteArray size = QStringLiteral("%1x%2").arg(requested_.width()).arg(requested_.height()).toLatin1();
        // Most USB cameras deliver JPEG: ask for it first, then take what the device offers.
        for (const char *pixel : {"mjpeg", ""}) {
            av_dict_set(&options, "video_size", size.constData(), 0);
            av_dict_set(&options, "channel", QByteArray::number(std::max(0, inputIndex_)).constData(), 0);
            if (*pixel) av_dict_set(&options, "input_format", pixel, 0);
            opened = openWith("video4linux2", &options, why);
            av_dict_free(&options);
            if (opened || stop.stop_requested()) break;
        }
        return opened;
    }
    if (kind_ == Kind::Network) {
        if (!lookUpHost(stop, why)) return false;
        if (url_.startsWith(QLatin1String("rtsp"))) av_dict_set(&options, "rtsp_transport", "tcp", 0);
    }
    av_dict_set(&options, "protocol_whitelist", protocolWhitelist(url_, kind_).constData(), 0);
    const bool network = kind_ == Kind::Network;
    av_dict_set(&options, "probesize", network ? kNetworkProbeSize : kProbeSize, 0);
    av_dict_set(&options, "analyzeduration", network ? kNetworkAnalyzeDuration : kAnalyzeDuration, 0);
    opened = openWith(nullptr, &options, why);
    av_dict_free(&options);
    return opened;
}

// A network camera whose session description (RTSP's SDP) already carries what decoding
// needs: one H.264 or H.265 stream with its parameter sets. The first packet then gives
// size and pixel format; probing on would wait for a key frame and six pictures after it
// (FFmpeg's estimate of H.264's frame delay), 0.3 s and more after the key frame.
bool FfmpegSource::describedBySession() const {
    if (kind_ != Kind::Network || !input_ || input_->nb_streams != 1) return false;
    const AVCodecParameters *par = input_->streams[0]->codecpar;
    return (par->codec_id == AV_CODEC_ID_H264 || par->codec_id == AV_CODEC_ID_HEVC) && par->extradata_size > 0;
}

bool FfmpegSource::open(std::stop_token stop, OpenFailure *failure) {
    close();
    stop_ = stop;
    OpenFailure scratch;
    OpenFailure *why = failure ? failure : &scratch;
    *why = OpenFailure{};
    // The short probe first where the description allows it; should the first packet not
    // tell size and format, the camera is opened again with the full probe.
    bool quick = false;
    for (const bool shortProbe : {true, false}) {
        if (!openInput(stop, why)) return false;
        quick = shortProbe && describedBySession();
        // The packets the probe reads stay for the decoder (no "nobuffer" flag): an H.264
        // camera's key frame read while probing is decoded, not waited for once more.
        if (quick) input_->probesize = kOnePacketProbe;
        else if (kind_ == Kind::Network) input_->fps_probe_size = kNetworkRateFrames;
        armDeadline(kOpenDeadline);
        const int err = avformat_find_stream_info(input_.get(), nullptr);
        if (err < 0) {
            *why = {sourceProblemOfError(err), avErrorText(err)};
            input_.reset();
            return false;
        }
        if (!quick || stop.stop_requested()) break;
        const AVCodecParameters *par = input_->streams[0]->codecpar;
        if (par->width > 0 && par->height > 0 && par->format >= 0) break;
        input_.reset();
    }
    stream_ = av_find_best_stream(input_.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (stream_ < 0) {
        *why = {SourceProblem::NoVideoStream, QStringLiteral("no video stream")};
        input_.reset();
        return false;
    }
    AVStream *st = input_->streams[stream_];
    for (unsigned i = 0; i < input_->nb_streams; ++i)
        if (int(i) != stream_) input_->streams[i]->discard = AVDISCARD_ALL;
    AVRational rate = st->avg_frame_rate.num > 0 ? st->avg_frame_rate : st->r_frame_rate;
    fps_ = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 0;
    if ((fps_ < 1 || fps_ > 120) && quick) measureRate();
    if (fps_ < 1 || fps_ > 120) fps_ = 25.0;
    const AVCodecDescriptor *desc = avcodec_descriptor_get(st->codecpar->codec_id);
    intraOnly_ = desc && (desc->props & AV_CODEC_PROP_INTRA_ONLY);
    playStart_ = steady_clock::now();
    firstPts_ = AV_NOPTS_VALUE;
    loopOffsetUs_ = lastPtsUs_ = 0;
    return true;
}

// The rate from the camera's own timestamps over its next few pictures; the packets are
// kept and handed out first by read().
void FfmpegSource::measureRate() {
    std::vector<int64_t> times;
    // Bounded: a camera whose packets carry no times keeps the default rate.
    for (int n = 0; n < 4 * (kNetworkRateFrames + 1) && int(times.size()) <= kNetworkRateFrames && !stop_.stop_requested();
         ++n) {
        PacketPtr packet = makePacket();
        armDeadline(kReadDeadline);
        if (av_read_frame(input_.get(), packet.get()) < 0) break;
        if (packet->stream_index != stream_) continue;
        if (packet->pts != AV_NOPTS_VALUE && std::find(times.begin(), times.end(), packet->pts) == times.end())
            times.push_back(packet->pts);
        pending_.push_back(std::move(packet));
    }
    if (times.size() < 2) return;
    std::sort(times.begin(), times.end());
    const double seconds = double(times.back() - times.front()) * av_q2d(input_->streams[stream_]->time_base);
    if (seconds > 0) fps_ = double(times.size() - 1) / seconds;
}

void FfmpegSource::close() {
    pending_.clear();
    input_.reset();
    stream_ = -1;
}

ReadStatus FfmpegSource::read(std::stop_token stop, AVPacket *packet) {
    if (!input_) return ReadStatus::Lost;
    stop_ = stop;
    if (!pending_.empty()) {
        av_packet_unref(packet);
        av_packet_move_ref(packet, pending_.front().get());
        pending_.pop_front();
        return ReadStatus::Packet;
    }
    for (;;) {
        av_packet_unref(packet);
        armDeadline(kReadDeadline);
        const int err = av_read_frame(input_.get(), packet);
        if (stop.stop_requested()) return ReadStatus::Stopped;
        if (err == AVERROR_EOF && kind_ == Kind::File) {
            // Loop the file: the next pass continues the clock after the last picture.
            loopOffsetUs_ = lastPtsUs_ + int64_t(1e6 / fps_);
            firstPts_ = AV_NOPTS_VALUE;
            armDeadline(kReadDeadline);
            if (av_seek_frame(input_.get(), stream_, 0, AVSEEK_FLAG_BACKWARD) < 0) return ReadStatus::Lost;
            continue;
        }
        if (err < 0) {
            if (kind_ == Kind::V4l2 && (err == AVERROR(ENODEV) || err == AVERROR(EIO) || err == AVERROR(ENOENT)))
                return ReadStatus::Gone;
            return ReadStatus::Lost;
        }
        if (packet->stream_index != stream_) continue;
        if (kind_ != Kind::File) return ReadStatus::Packet;

        // A file plays at its own rate, as a camera would deliver it.
        const AVRational tb = input_->streams[stream_]->time_base;
        const int64_t pts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
        if (firstPts_ == AV_NOPTS_VALUE) firstPts_ = pts == AV_NOPTS_VALUE ? 0 : pts;
        const int64_t rel = pts == AV_NOPTS_VALUE ? lastPtsUs_ - loopOffsetUs_ + int64_t(1e6 / fps_)
                                                  : av_rescale_q(pts - firstPts_, tb, AVRational{1, 1000000});
        lastPtsUs_ = loopOffsetUs_ + rel;
        const auto due = playStart_ + microseconds(lastPtsUs_);
        const auto now = steady_clock::now();
        if (intraOnly_ && now > due + microseconds(int64_t(2e6 / fps_))) {
            ++dropped_;  // late: skip it as a live camera would
            continue;
        }
        if (!sleepUntil(stop, due)) return ReadStatus::Stopped;
        return ReadStatus::Packet;
    }
}

}  // namespace vc
