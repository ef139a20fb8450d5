#pragma once
// A camera's live picture served as MJPEG over HTTP (multipart/x-mixed-replace, which
// browsers, VLC and ffplay open) and as a single picture at /snapshot.jpg, behind HTTP Basic
// authentication, never without a password. Each stream caps its connections in all and
// per peer address, closes requests that take too long, and answers wrong passwords with a
// growing delay. Sockets live on the server's own thread ("<name>:stream"); the camera
// worker only hands over each frame's JPEG, which every viewer shares.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QtGlobal>
#include <memory>

#include "camera/stream/peer_guard.h"

class QThread;

namespace vc {

struct FrameSlot;
class StreamHub;

class LiveStreamServer : public QObject {  // serves MJPEG over HTTP on its own named thread
    Q_OBJECT
public:
    explicit LiveStreamServer(const QString &name, QObject *parent = nullptr);
    ~LiveStreamServer() override;

    // False when the port cannot be bound, the bind address is not a numeric address, or the
    // password is empty. An empty bind address listens on every address.
    bool start(quint16 port, const QString &password, const QString &bindAddress = QString());
    // Caps and login-failure delays of the next start.
    void setLimits(const PeerLimits &limits) { limits_ = limits; }
    void stop();
    bool isRunning() const;
    void publishJpeg(const QByteArray &jpeg);  // thread-safe; each new frame's JPEG
    bool wantsFrames() const;                  // thread-safe: any viewer or pending snapshot
    int viewerCount() const;

signals:
    // A wrong password from `peer`: at most once per peer per minute, with its failures
    // since the last report. The password itself is never passed on.
    void loginRefused(const QString &peer, int failures);

private:
    QString name_;
    PeerLimits limits_;
    std::shared_ptr<FrameSlot> slot_;  // latest frame and counters, shared with the hub; never replaced
    QThread *thread_ = nullptr;        // "<name>:stream" while running
    StreamHub *hub_ = nullptr;         // lives on thread_; deleted there when it stops
};

}  // namespace vc
