#pragma once
// Plain value types shared by the capture control, its worker and its clients: device
// descriptions, overlay settings, the codec lists and the reasons a capture ends.
#include <QColor>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

namespace vc {

// Where a video or audio device comes from; decides which source class opens it.
enum class SourceKind {
    V4l2,            // a /dev/video* capture node
    Url,             // anything FFmpeg opens: rtsp://, http(s)://, a local file (looped)
    Synthetic,       // "synthetic:..." test camera
    AlsaOrPulse,     // an audio capture source of FFmpeg's alsa or pulse input
    SyntheticAudio,  // "synthetic-audio:..." tone
};

struct CaptureDevice {
    QString name;          // shown in the device lists
    QString url;           // device node, URL, file path or "synthetic:..." text
    SourceKind kind = SourceKind::Url;
    QStringList inputs;    // the driver's inputs; one entry for sources without inputs
    QString ffmpegFormat;  // FFmpeg input format for device kinds ("video4linux2", "alsa", "pulse")
    QString stableName;    // a name that stays when devices come and go (source_names.h)
};

// Devices a station sees: V4L2 nodes then sources.lst entries (video), FFmpeg's capture
// sources then "synthetic-audio:" entries (audio). Indexes are positions in these lists.
struct CaptureDeviceList {
    QList<CaptureDevice> video;
    QList<CaptureDevice> audio;
    QString sourcesProblem;  // why sources.lst could not be read; empty when it was (or is absent)
    QString sourcesKeptAs;   // where the scan moved that file; empty when it could not
    QString sourcesKeepError;
};

// Why a capture ended without being asked to.
enum class CaptureEndReason {
    None,
    DiskFull,      // no room left on the file's drive; the file was closed complete
    WriteError,    // any other write failure
    SourceLost,    // the network or file source dropped (a reconnect follows)
    DeviceGone,    // a V4L2 device was unplugged
    EncoderError,  // the chosen encoder could not be opened or failed
};
QString captureEndReasonText(CaptureEndReason reason);

// One of the ten text overlays of setTextOverlay; text "TIME" shows the local time.
struct TextOverlay {
    QString text;  // empty: overlay off
    int x = 0, y = 0;
    QString fontName = QStringLiteral("Arial");
    int fontSize = 9;
    QColor textColor = Qt::white;
    QColor backColor = Qt::transparent;
};

// Counters of a connected camera since it was connected (benchmarks, tests, diagnostics).
struct CaptureStats {
    qint64 framesDecoded = 0;  // pictures decoded (each once)
    qint64 framesDropped = 0;  // pictures the camera skipped because the worker was late
    qint64 framesWritten = 0;  // pictures written to files (copied or encoded)
    qint64 framesCopied = 0;   // of those, the camera's JPEG copied untouched
};

// A frame size and rate a device offers (room for the format dialog).
struct VideoFormat {
    QSize size;
    double fps = 0;
    QString pixelFormat;  // "mjpeg", "yuyv422", ...
};

}  // namespace vc
