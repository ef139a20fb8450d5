#pragma once
// A camera's live picture served as MJPEG over HTTP (multipart/x-mixed-replace, which
// browsers, VLC and ffplay open) and as a single picture at /snapshot.jpg, behind HTTP Basic
// authentication. Sockets live on the server's own thread ("<name>:stream"); the camera
// worker only hands over each frame's JPEG, which every viewer shares.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QtGlobal>
#include <memory>

class QThread;

namespace vc {

struct FrameSlot;
class StreamHub;

class LiveStreamServer : public QObject {  // serves MJPEG over HTTP on its own named thread
    Q_OBJECT
public:
    explicit LiveStreamServer(const QString &name, QObject *parent = nullptr);
    ~LiveStreamServer() override;

    bool start(quint16 port, const QString &password);  // false when the port cannot be bound
    void stop();
    bool isRunning() const;
    void publishJpeg(const QByteArray &jpeg);  // thread-safe; each new frame's JPEG
    bool wantsFrames() const;                  // thread-safe: any viewer or pending snapshot
    int viewerCount() const;

private:
    QString name_;
    std::shared_ptr<FrameSlot> slot_;  // latest frame and counters, shared with the hub; never replaced
    QThread *thread_ = nullptr;        // "<name>:stream" while running
    StreamHub *hub_ = nullptr;         // lives on thread_; deleted there when it stops
};

}  // namespace vc
