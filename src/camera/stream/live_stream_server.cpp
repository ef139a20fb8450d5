#include "camera/stream/live_stream_server.h"

#include <QDeadlineTimer>
#include <QDebug>
#include <QThread>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "camera/stream/frame_slot.h"
#include "camera/stream/stream_hub.h"

namespace vc {

namespace {

constexpr int kStopDeadlineMs = 5000;
constexpr int kListenBacklog = 16;

// Binds and listens on every address (IPv6 and, through it, IPv4) on the caller's thread, so
// start() can answer at once; the stream thread then adopts the socket. -1 on failure.
int bindListener(quint16 port) {
    const int on = 1, off = 0;
    int fd = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd >= 0) {
        ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off);
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in6 a{};
        a.sin6_family = AF_INET6;
        a.sin6_addr = in6addr_any;
        a.sin6_port = htons(port);
        if (::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 && ::listen(fd, kListenBacklog) == 0) return fd;
        ::close(fd);
    }
    // Machines without IPv6.
    fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return -1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    a.sin_port = htons(port);
    if (::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 && ::listen(fd, kListenBacklog) == 0) return fd;
    ::close(fd);
    return -1;
}

}  // namespace

LiveStreamServer::LiveStreamServer(const QString &name, QObject *parent)
    : QObject(parent), name_(name), slot_(std::make_shared<FrameSlot>()) {}

LiveStreamServer::~LiveStreamServer() { stop(); }

bool LiveStreamServer::start(quint16 port, const QString &password) {
    stop();
    const int fd = bindListener(port);
    if (fd < 0) return false;
    thread_ = new QThread;
    thread_->setObjectName(name_ + ":stream");
    hub_ = new StreamHub(slot_, password.toUtf8(), name_, fd);
    hub_->moveToThread(thread_);
    // The hub and its sockets are deleted on their own thread when it ends.
    connect(thread_, &QThread::finished, hub_, &QObject::deleteLater);
    thread_->start();
    StreamHub *hub = hub_;
    QMetaObject::invokeMethod(hub, [hub] { hub->listen(); }, Qt::QueuedConnection);
    QMutexLocker locker(&slot_->lock);
    slot_->hub = hub_;
    slot_->notifyPending = false;
    return true;
}

void LiveStreamServer::stop() {
    if (!thread_) return;
    {
        QMutexLocker locker(&slot_->lock);
        slot_->hub = nullptr;  // from now on publishJpeg wakes nobody
    }
    thread_->quit();
    if (thread_->wait(QDeadlineTimer(kStopDeadlineMs))) {
        delete thread_;
    } else {
        // Closing sockets does not block, so this is not expected; the thread keeps its own
        // share of the frame slot and cleans up when it ends.
        qWarning() << name_ << "live stream thread did not end in time";
        connect(thread_, &QThread::finished, thread_, &QObject::deleteLater);
    }
    thread_ = nullptr;
    hub_ = nullptr;
    slot_->viewers = 0;
    slot_->snapshotWaiters = 0;
}

bool LiveStreamServer::isRunning() const { return thread_ != nullptr; }

void LiveStreamServer::publishJpeg(const QByteArray &jpeg) {
    if (jpeg.isEmpty()) return;  // a failed encode is no picture
    FrameSlot &slot = *slot_;
    QMutexLocker locker(&slot.lock);
    slot.jpeg = jpeg;
    ++slot.sequence;
    slot.publishedAt = std::chrono::steady_clock::now();
    // One wake-up at a time: a busy stream thread finds the newest frame when it gets to it.
    if (slot.hub && !slot.notifyPending) {
        slot.notifyPending = true;
        StreamHub *hub = slot.hub;
        QMetaObject::invokeMethod(hub, [hub] { hub->deliverFrame(); }, Qt::QueuedConnection);
    }
}

bool LiveStreamServer::wantsFrames() const {
    return slot_->viewers.load() > 0 || slot_->snapshotWaiters.load() > 0;
}

int LiveStreamServer::viewerCount() const { return slot_->viewers.load(); }

}  // namespace vc
