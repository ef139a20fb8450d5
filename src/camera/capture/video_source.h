#pragma once
// What the capture worker reads pictures from. Every kind of camera (V4L2 device, network
// stream or file, synthetic test camera) delivers packets: compressed (JPEG, H.264) or
// one raw picture each (codec rawvideo), described by codecParameters(). The worker
// decodes them all the same way and can keep or copy compressed ones untouched.
#include <QList>
#include <QSize>
#include <QString>
#include <atomic>
#include <chrono>
#include <memory>
#include <stop_token>

#include "camera/capture/capture_types.h"
#include "camera/capture/source_problem.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace vc {

enum class ReadStatus {
    Packet,   // a packet was delivered
    Lost,     // the stream dropped or timed out; close and retry later
    Gone,     // the device disappeared (unplugged)
    Stopped,  // the stop token was triggered
};

// Why an open failed: the plain reason and the source's own words (never a credential).
struct OpenFailure {
    SourceProblem problem = SourceProblem::Other;
    QString text;
};

class VideoSource {
public:
    virtual ~VideoSource() = default;
    // Opens the source; every blocking step ends at its deadline or when stop is requested.
    // On failure `failure` (may be null) says why.
    virtual bool open(std::stop_token stop, OpenFailure *failure) = 0;
    // Waits for the next picture at the source's pace and delivers it (its pts in
    // microseconds of the source's own clock is not used; the worker stamps arrival time).
    virtual ReadStatus read(std::stop_token stop, AVPacket *packet) = 0;
    virtual void close() = 0;
    // Valid after a successful open.
    virtual const AVCodecParameters *codecParameters() const = 0;
    virtual double frameRate() const = 0;
    // Network streams and files have a size of their own; devices take the requested one.
    virtual bool fixedSize() const = 0;
    virtual QList<VideoFormat> formats() const = 0;
    // Pictures the source skipped because the reader was late (files and test cameras
    // keep their pace as a real camera would).
    int64_t droppedFrames() const { return dropped_.load(std::memory_order_relaxed); }

protected:
    std::atomic<int64_t> dropped_{0};
};

// Sources are made by makeVideoSource (source_factory.h).

// Sleeps until `until` or until stop is requested; false when stopped.
bool sleepUntil(std::stop_token stop, std::chrono::steady_clock::time_point until);

}  // namespace vc
