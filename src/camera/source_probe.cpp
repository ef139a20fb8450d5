/*
 * Tries a camera URL on a worker thread and reports one result back on the object's thread. probe
 * opens a video source and a decoder for its codec parameters, then reads packets until one
 * decodes, the deadline passes or a stop is requested. start runs probe inside a jthread that also
 * arms a deadline watcher, and posts the result through the shared QueuedPoster. A serial number
 * stamped on each try lets the posted callback drop reports from tries that were replaced.
 */
#include "camera/source_probe.h"

#include <chrono>

#include "camera/capture/av_handles.h"
#include "camera/capture/device_list.h"
#include "camera/capture/frame_decoder.h"
#include "camera/capture/queued_poster.h"
#include "camera/capture/thread_names.h"
#include "camera/capture/url_credentials.h"
#include "camera/capture/source_factory.h"

namespace vc {
namespace {

struct ProbeResult {
    QImage picture;
    // Other is the default, so any path that never sets a problem is not reported as success.
    SourceProblem problem = SourceProblem::Other;
    QString detail;
};

QImage toImage(const AVFrame *frame) {
    // The scaler is given the QImage's own buffer and row stride and writes the converted pixels
    // straight into it.
    QImage image(frame->width, frame->height, QImage::Format_RGB32);
    uint8_t *data[4] = {image.bits(), nullptr, nullptr, nullptr};
    int stride[4] = {int(image.bytesPerLine()), 0, 0, 0};
    CachedScaler scaler;
    if (!scaler.convert(frame, data, stride, frame->width, frame->height, AV_PIX_FMT_RGB32)) return {};
    return image;
}

ProbeResult probe(const QString &url, std::stop_token stop, std::chrono::steady_clock::time_point deadline) {
    ProbeResult result;
    CaptureDevice device;
    device.url = url;
    device.kind = sourceKindOfUrl(url);
    std::unique_ptr<VideoSource> source = makeVideoSource(device, 0, QSize(640, 480));
    if (!source) {
        result.problem = SourceProblem::FormatNotSupported;
        return result;
    }
    OpenFailure failure;
    if (!source->open(stop, &failure)) {
        // When a stop was requested (the deadline or a replaced try), the failure is reported as
        // NoAnswer whatever the source said.
        result.problem = stop.stop_requested() ? SourceProblem::NoAnswer : failure.problem;
        result.detail = failure.text;
        return result;
    }
    FrameDecoder decoder;
    if (!decoder.open(source->codecParameters())) {
        source->close();
        result.problem = SourceProblem::FormatNotSupported;
        return result;
    }
    PacketPtr packet = makePacket();
    FramePtr frame = makeFrame();
    // The loop also ends on the first status that is not a packet.
    while (!stop.stop_requested() && std::chrono::steady_clock::now() < deadline) {
        const ReadStatus status = source->read(stop, packet.get());
        if (status != ReadStatus::Packet) break;
        const bool decoded = decoder.decode(packet.get(), frame.get());
        // The packet is unreferenced each round so the same packet can take the next read.
        av_packet_unref(packet.get());
        if (decoded) {
            result.picture = toImage(frame.get());
            result.problem = SourceProblem::None;
            break;
        }
    }
    // Problem is set to None only after a decoded frame, so any other way out of the loop becomes
    // NoAnswer.
    if (result.picture.isNull() && result.problem != SourceProblem::None) result.problem = SourceProblem::NoAnswer;
    source->close();
    return result;
}

}  // namespace

SourceProbe::SourceProbe(QObject *parent) : QObject(parent), poster_(std::make_shared<QueuedPoster>(this)) {}

SourceProbe::~SourceProbe() {
    poster_->detach();
    stopTry();
}

void SourceProbe::stopTry() {
    if (!thread_.joinable()) return;
    // The source ends every blocking step when asked: the join is short. It runs only when a
    // new try replaces an old one or the form closes during a try.
    thread_.request_stop();
    thread_.join();
}

void SourceProbe::start(const QString &url, int timeoutMs) {
    // Bumping the serial first makes any report the old thread has already queued fail the check
    // in the posted callback.
    ++serial_;
    if (thread_.joinable()) {
        thread_.request_stop();
        thread_.detach();  // its report carries an old serial and is dropped
    }
    running_ = true;
    const int serial = serial_;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // The poster is captured as a shared copy, so a detached thread can still post through it
    // after the destructor has detached it.
    thread_ = std::jthread([this, url, deadline, serial, poster = poster_](std::stop_token stop) {
        // The whole try ends at the deadline: a watcher asks the source to stop then.
        std::stop_source limit;
        // The stop_callback forwards a stop of the outer thread into limit, so probe watches one
        // token for both a replaced try and the deadline.
        std::stop_callback forward(stop, [&limit] { limit.request_stop(); });
        std::jthread timer([&limit, deadline](std::stop_token timerStop) {
            while (!timerStop.stop_requested() && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            // The watcher polls every 50 ms, so the deadline takes effect within about that much
            // time. It requests a stop only when the deadline has passed, not when it was stopped
            // itself after probe returned.
            if (!timerStop.stop_requested()) limit.request_stop();
        });
        ProbeResult r = probe(url, limit.get_token(), deadline);
        timer.request_stop();
        timer.join();
        // Credentials are stripped on the worker thread, before the detail leaves it.
        r.detail = withoutCredentials(r.detail);
        poster->post([this, serial, r] {
            if (serial != serial_) return;
            running_ = false;
            // Posting is the worker's last step, so this join waits only for that thread to
            // return.
            if (thread_.joinable()) thread_.join();
            emit finished(r.picture, r.problem, r.detail);
        });
    });
    nameThread(thread_, QStringLiteral("source:probe"));
}

}  // namespace vc
