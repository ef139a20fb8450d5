/*
 * Moves the device's data into the stream in kChunk reads, run again by the device's readyRead and
 * the socket's bytesWritten. It pauses while the stream's backlog is kWindow or more.
 */
#include "web/media_pump.h"

#include <QIODevice>
#include <QTcpSocket>

#include "web/server_route.h"

namespace vc {

MediaPump::MediaPump(std::unique_ptr<QIODevice> source, WebStream *stream, QTcpSocket *socket)
    : QObject(stream), source_(std::move(source)), stream_(stream), socket_(socket) {
    connect(source_.get(), &QIODevice::readyRead, this, &MediaPump::pump);
    connect(socket, &QIODevice::bytesWritten, this, &MediaPump::pump);
    pump();
}

MediaPump::~MediaPump() = default;

void MediaPump::pump() {
    // socket_ is a QPointer and turns null once the socket is deleted.
    if (finished_ || !socket_) return;
    while (stream_->backlog() < kWindow) {
        const QByteArray chunk = source_->read(kChunk);
        if (chunk.isEmpty()) break;
        if (!stream_->write(chunk)) return;  // the client has gone: the stream deletes us
    }
    if (source_->atEnd()) {
        finished_ = true;
        socket_->disconnectFromHost();  // after the bytes still waiting
    }
}

}  // namespace vc
