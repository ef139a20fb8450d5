#pragma once
// The one table of camera address kinds. Every decision that depends on what kind of
// address a camera has reads it: the device catalogue (the SourceKind and list a
// sources.lst entry gets), the source factory (the class that opens it), the reconnect
// back-off (how soon a lost camera is tried again), the size rules (whether a camera takes
// the size asked of it) and FFmpeg's protocol whitelist. A new kind of source is a new row
// here and, when no existing class opens it, a new VideoSource in source_factory.cpp
// (docs/ARCHITECTURE.md, "How to add a source kind").
#include <QByteArray>
#include <QString>
#include <chrono>

#include "camera/capture/capture_types.h"

namespace vc {

enum class UrlKind {
    Rtsp,            // rtsp:// or rtsps:// (any case)
    Http,            // http:// or https://: MJPEG and other streams over HTTP
    OtherStream,     // any other "scheme://" (udp, rtp, rtmp, srt, ...)
    File,            // a local video file, a path or file://, played in a loop
    V4l2Device,      // a /dev/video* capture node
    Synthetic,       // "synthetic:..." test camera
    SyntheticAudio,  // "synthetic-audio:..." test tone
    SoundDevice,     // an ALSA or PulseAudio capture source the scan found (never in sources.lst)
};

// The class that opens a kind of source, and how.
enum class SourceOpener {
    FfmpegNetwork,  // FfmpegSource: host looked up first, short probe
    FfmpegFile,     // FfmpegSource: opened as a file, played at its own rate in a loop
    FfmpegDevice,   // FfmpegSource through FFmpeg's video4linux2 input
    Synthetic,      // SyntheticSource
    AudioOnly,      // no video source: the audio factory opens it
};

// How a camera's picture size is decided.
enum class SizeRule {
    OwnSize,             // the stream or file has its own size; a size asked for changes nothing
    Requested,           // the device delivers the size asked for (or its nearest)
    AddressOrRequested,  // "size=WxH" in the address wins, else the size asked for
};

// The pause before the next try to open a lost source: `first`, doubling up to `longest`.
struct ReconnectBackOff {
    std::chrono::milliseconds first;
    std::chrono::milliseconds longest;
};

struct UrlKindRow {
    UrlKind kind;
    const char *name;           // in test output and logs
    SourceKind catalogueKind;   // the device list's kind, and so its list (video or audio)
    SourceOpener opener;
    bool networkBackOff;        // tried again within seconds (network) or calmly
    SizeRule sizeRule;
    const char *protocols;      // FFmpeg's protocol whitelist; nullptr: from the scheme (OtherStream)
};

// The kind of a sources.lst address.
UrlKind urlKindOf(const QString &url);
// The kind of a listed device: a scanned V4L2 node or sound source by its list kind, an
// entry of sources.lst by its address.
UrlKind urlKindOf(const CaptureDevice &device);
const UrlKindRow &urlKindRow(UrlKind kind);

ReconnectBackOff reconnectBackOff(UrlKind kind);
// The protocols FFmpeg may use for an address of kind `kind`: "rtsp,rtp,udp,tcp,tls" for
// rtsp(s)://, "http,https,tcp,tls" for http(s)://, "file" for files, empty for devices;
// for another scheme that scheme with tcp and tls, or "none" when it is not plain letters.
QByteArray protocolWhitelist(const QString &url, UrlKind kind);

}  // namespace vc
