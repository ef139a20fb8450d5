#include "camera/stream/stream_publisher.h"

#include <algorithm>
#include <atomic>

#include "camera/capture/frame_feed.h"
#include "camera/capture/video_encoder.h"
#include "camera/stream/live_stream_server.h"

namespace vc {

// Runs on the capture thread. It holds the server: a picture already on its way when the
// publisher lets go still finds a server, and the server is deleted on the publisher's thread.
class StreamPublisher::Sink : public FrameSink {
public:
    Sink(std::shared_ptr<LiveStreamServer> server, int quality) : server(std::move(server)), quality(quality) {}

    bool wantsFrames() const override { return server->wantsFrames(); }

    void onFrame(const PublishedFrame &frame) override {
        if (frame.cameraJpeg)
            server->publishJpeg(
                QByteArray(reinterpret_cast<const char *>(frame.cameraJpeg->data), frame.cameraJpeg->size));
        else
            server->publishJpeg(encoder.encode(frame.picture, quality.load(std::memory_order_relaxed)));
    }

    const std::shared_ptr<LiveStreamServer> server;
    std::atomic<int> quality;
    JpegEncoder encoder;  // capture thread only
};

StreamPublisher::StreamPublisher(const QString &cameraName, std::shared_ptr<FrameFeed> frames, QObject *parent)
    : QObject(parent), cameraName_(cameraName), frames_(std::move(frames)) {}

StreamPublisher::~StreamPublisher() { stopServing(); }

void StreamPublisher::setServerMode(bool on) {
    serverMode_ = on;
    apply();
}

void StreamPublisher::setServerPort(int port) {
    if (port == serverPort_) return;
    serverPort_ = port;
    if (serverMode_) apply();
}

void StreamPublisher::setServerPassword(const QString &password) {
    if (password == serverPassword_) return;
    serverPassword_ = password;
    if (serverMode_) apply();
}

void StreamPublisher::setBindAddress(const QString &address) {
    if (address == bindAddress_) return;
    bindAddress_ = address;
    if (serverMode_) apply();
}

void StreamPublisher::setServerQuality(int quality) {
    serverQuality_ = std::clamp(quality, 1, 100);
    if (sink_) sink_->quality.store(serverQuality_);
}

bool StreamPublisher::isServing() const { return sink_ && sink_->server->isRunning(); }

void StreamPublisher::stopServing() {
    if (!sink_) return;
    frames_->unsubscribe(sink_.get());
    sink_->server->stop();
    sink_.reset();
}

void StreamPublisher::apply() {
    stopServing();
    if (!serverMode_ || serverPort_ <= 0 || serverPort_ > 65535) return;
    if (serverPassword_.isEmpty()) {
        lastError_ = QStringLiteral("no password: the live stream stays off");
        return;
    }
    std::shared_ptr<LiveStreamServer> server(new LiveStreamServer(cameraName_),
                                             [](LiveStreamServer *s) { s->deleteLater(); });
    connect(server.get(), &LiveStreamServer::loginRefused, this, &StreamPublisher::loginRefused);
    if (!server->start(quint16(serverPort_), serverPassword_, bindAddress_)) {
        lastError_ = QStringLiteral("port %1 cannot be opened for the live stream").arg(serverPort_);
        return;
    }
    lastError_.clear();
    sink_ = std::make_shared<Sink>(std::move(server), serverQuality_);
    frames_->subscribe(sink_);
}

}  // namespace vc
