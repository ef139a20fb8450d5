/*
 * Runs one camera's live stream server and feeds it pictures. The setters store a value and call
 * apply, which tears down any running server and sink and then builds fresh ones from the current
 * fields. The server and the JpegFrameSink are created together, held together and released
 * together by stopServing. Only the quality setter reaches into the running sink instead of
 * restarting. lastError_ keeps the reason of the last refused start until a start succeeds.
 */
#include "camera/stream/stream_publisher.h"

#include <algorithm>
#include <atomic>

#include "camera/capture/frame_feed.h"
#include "camera/stream/jpeg_frame_sink.h"
#include "camera/stream/live_stream_server.h"

namespace vc {

StreamPublisher::StreamPublisher(const QString &cameraName, std::shared_ptr<FrameFeed> frames, QObject *parent)
    : QObject(parent), cameraName_(cameraName), frames_(std::move(frames)) {}

StreamPublisher::~StreamPublisher() { stopServing(); }

void StreamPublisher::setServerMode(bool on) {
    // Unlike the other setters there is no equality check, so setting the mode on again restarts a
    // running server.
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
    // Quality changes the running sink in place without a restart. For example, 0 becomes 1 and
    // 150 becomes 100.
    serverQuality_ = std::clamp(quality, 1, 100);
    if (sink_) sink_->setQuality(serverQuality_);
}

bool StreamPublisher::isServing() const { return server_ && server_->isRunning(); }

void StreamPublisher::stopServing() {
    // sink_ and server_ are set and reset together, so a null sink means nothing is running.
    if (!sink_) return;
    // The sink is unsubscribed before the server stops, so the feed hands no new picture to a
    // stopped server.
    frames_->unsubscribe(sink_.get());
    server_->stop();
    sink_.reset();
    server_.reset();
}

void StreamPublisher::apply() {
    // Every apply starts from nothing. Mode off or a port outside 1..65535 (0 by default) leaves
    // it stopped, and lastError_ untouched.
    stopServing();
    if (!serverMode_ || serverPort_ <= 0 || serverPort_ > 65535) return;
    if (serverPassword_.isEmpty()) {
        lastError_ = QStringLiteral("no password: the live stream stays off");
        return;
    }
    // The deleter posts deleteLater instead of deleting, because the last owner may be the sink,
    // released on another thread.
    std::shared_ptr<LiveStreamServer> server(new LiveStreamServer(cameraName_),
                                             [](LiveStreamServer *s) { s->deleteLater(); });
    // The signal is connected before start, so a refusal from the very first login is relayed.
    connect(server.get(), &LiveStreamServer::loginRefused, this, &StreamPublisher::loginRefused);
    // On failure the local pointer is the only owner, so the server is dropped on return; sink_
    // and server_ stay null and isServing is false.
    if (!server->start(quint16(serverPort_), serverPassword_, bindAddress_)) {
        lastError_ = QStringLiteral("port %1 cannot be opened for the live stream").arg(serverPort_);
        return;
    }
    lastError_.clear();
    // The sink holds the server too: a picture already on its way when the publisher lets go
    // still finds a server, and the server is deleted on the publisher's thread.
    sink_ = std::make_shared<JpegFrameSink>([server] { return server->wantsFrames(); },
                                            [server](const QByteArray &jpeg, int64_t) { server->publishJpeg(jpeg); },
                                            serverQuality_);
    // The subscription comes last, so a picture can only arrive once both members are set.
    server_ = std::move(server);
    frames_->subscribe(sink_);
}

}  // namespace vc
