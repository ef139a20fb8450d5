#pragma once
// Copies a device (a PlaybackStream, a recording's file) into a web stream as fast as the
// client takes it and no faster: a chunk only while less than `kWindow` waits in the socket,
// the next when the socket has sent some. At the device's end the connection closes after
// its last byte; when the client leaves, the pump and its device go (a PlaybackStream then
// stops its work). Lives on the web thread, a child of the stream.
#include <QObject>
#include <QPointer>
#include <memory>

class QIODevice;
class QTcpSocket;

namespace vc {

class WebStream;

class MediaPump : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kWindow = 256 * 1024;
    static constexpr qint64 kChunk = 64 * 1024;

    // Takes the device; starts at once.
    MediaPump(std::unique_ptr<QIODevice> source, WebStream *stream, QTcpSocket *socket);
    ~MediaPump() override;

private:
    void pump();

    std::unique_ptr<QIODevice> source_;
    WebStream *stream_;
    QPointer<QTcpSocket> socket_;
    bool finished_ = false;
};

}  // namespace vc
