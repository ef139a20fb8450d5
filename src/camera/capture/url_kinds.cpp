#include "camera/capture/url_kinds.h"

namespace vc {

using namespace std::chrono;

namespace {

constexpr ReconnectBackOff kCalmBackOff{milliseconds(1000), milliseconds(30000)};
// A network camera that drops is usually back within seconds (a restarted camera or
// switch): it is tried again after 0.25 s, the pause doubling to at most 1.5 s, so a camera
// that stays away is tried calmly (40 times a minute, each try's FFmpeg line only counted)
// and one that returns records again within 2 s: the longest pause and a connection's
// own set-up time.
constexpr ReconnectBackOff kNetworkBackOff{milliseconds(250), milliseconds(1500)};

constexpr UrlKindRow kRows[] = {
    // kind                    name              catalogue                   opener                       network  size                          protocols
    {UrlKind::Rtsp,           "rtsp",           SourceKind::Url,            SourceOpener::FfmpegNetwork, true,  SizeRule::OwnSize,            "rtsp,rtp,udp,tcp,tls"},
    {UrlKind::Http,           "http",           SourceKind::Url,            SourceOpener::FfmpegNetwork, true,  SizeRule::OwnSize,            "http,https,tcp,tls"},
    {UrlKind::OtherStream,    "stream",         SourceKind::Url,            SourceOpener::FfmpegNetwork, true,  SizeRule::OwnSize,            nullptr},
    {UrlKind::File,           "file",           SourceKind::Url,            SourceOpener::FfmpegFile,    false, SizeRule::OwnSize,            "file"},
    {UrlKind::V4l2Device,     "v4l2",           SourceKind::V4l2,           SourceOpener::FfmpegDevice,  false, SizeRule::Requested,          ""},
    {UrlKind::Synthetic,      "synthetic",      SourceKind::Synthetic,      SourceOpener::Synthetic,     false, SizeRule::AddressOrRequested, ""},
    {UrlKind::SyntheticAudio, "synthetic-audio", SourceKind::SyntheticAudio, SourceOpener::AudioOnly,    false, SizeRule::Requested,          ""},
    {UrlKind::SoundDevice,    "sound",          SourceKind::AlsaOrPulse,    SourceOpener::AudioOnly,     false, SizeRule::Requested,          ""},
};

bool schemeIs(const QString &scheme, const char *a, const char *b) {
    return scheme == QLatin1String(a) || scheme == QLatin1String(b);
}

}  // namespace

UrlKind urlKindOf(const QString &url) {
    if (url.startsWith(QLatin1String("synthetic-audio:"))) return UrlKind::SyntheticAudio;
    if (url.startsWith(QLatin1String("synthetic:"))) return UrlKind::Synthetic;
    if (url.startsWith(QLatin1String("/dev/video"))) return UrlKind::V4l2Device;
    // Only "scheme://" is a stream: "concat:a|b" or "pipe:0" are file names.
    if (!url.contains(QLatin1String("://")) || url.startsWith(QLatin1String("file://"))) return UrlKind::File;
    const QString scheme = url.section(QLatin1Char(':'), 0, 0).toLower();
    if (schemeIs(scheme, "rtsp", "rtsps")) return UrlKind::Rtsp;
    if (schemeIs(scheme, "http", "https")) return UrlKind::Http;
    return UrlKind::OtherStream;
}

UrlKind urlKindOf(const CaptureDevice &device) {
    switch (device.kind) {
    case SourceKind::V4l2: return UrlKind::V4l2Device;  // a scanned node has its own path
    case SourceKind::AlsaOrPulse: return UrlKind::SoundDevice;
    case SourceKind::Url:
    case SourceKind::Synthetic:
    case SourceKind::SyntheticAudio: break;
    }
    return urlKindOf(device.url);
}

const UrlKindRow &urlKindRow(UrlKind kind) {
    for (const UrlKindRow &row : kRows)
        if (row.kind == kind) return row;
    return kRows[int(UrlKind::File)];  // unreachable: every kind has its row
}

ReconnectBackOff reconnectBackOff(UrlKind kind) {
    return urlKindRow(kind).networkBackOff ? kNetworkBackOff : kCalmBackOff;
}

QByteArray protocolWhitelist(const QString &url, UrlKind kind) {
    if (const char *fixed = urlKindRow(kind).protocols) return QByteArray(fixed);
    const QString scheme = url.section(QLatin1Char(':'), 0, 0).toLower();
    if (schemeIs(scheme, "rtp", "udp")) return "rtp,udp";
    // Other stream protocols (rtmp, srt, ...) run over TCP, some with TLS; only letters
    // pass, so a scheme cannot widen the list.
    for (const QChar c : scheme)
        if (!c.isLetter() || c.unicode() > 127) return "none";
    return scheme.toLatin1() + ",tcp,tls";
}

}  // namespace vc
