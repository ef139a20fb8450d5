#include "camera/stream/live_stream_server.h"

#include <QDeadlineTimer>
#include <QDebug>
#include <QHostAddress>
#include <cstring>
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

int listenOn(int family, const sockaddr *address, socklen_t length) {
    const int on = 1, off = 0;
    const int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return -1;
    if (family == AF_INET6) ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off);
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (::bind(fd, address, length) == 0 && ::listen(fd, kListenBacklog) == 0) return fd;
    ::close(fd);
    return -1;
}

// Binds and listens on the caller's thread, so start() can answer at once; the stream thread
// then adopts the socket. An empty address means every address (IPv6 and, through it, IPv4).
// -1 on failure, also for an address that is not a numeric IPv4 or IPv6 address.
int bindListener(quint16 port, const QString &address) {
    if (!address.isEmpty()) {
        const QHostAddress host(address);
        if (host.protocol() == QAbstractSocket::IPv4Protocol) {
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(host.toIPv4Address());
            a.sin_port = htons(port);
            return listenOn(AF_INET, reinterpret_cast<sockaddr *>(&a), sizeof a);
        }
        if (host.protocol() == QAbstractSocket::IPv6Protocol) {
            sockaddr_in6 a{};
            a.sin6_family = AF_INET6;
            const Q_IPV6ADDR bytes = host.toIPv6Address();
            std::memcpy(&a.sin6_addr, &bytes, sizeof bytes);
            a.sin6_scope_id = host.scopeId().toUInt();
            a.sin6_port = htons(port);
            return listenOn(AF_INET6, reinterpret_cast<sockaddr *>(&a), sizeof a);
        }
        return -1;
    }
    sockaddr_in6 any6{};
    any6.sin6_family = AF_INET6;
    any6.sin6_addr = in6addr_any;
    any6.sin6_port = htons(port);
    const int fd = listenOn(AF_INET6, reinterpret_cast<sockaddr *>(&any6), sizeof any6);
    if (fd >= 0) return fd;
    // Machines without IPv6.
    sockaddr_in any4{};
    any4.sin_family = AF_INET;
    any4.sin_addr.s_addr = htonl(INADDR_ANY);
    any4.sin_port = htons(port);
    return listenOn(AF_INET, reinterpret_cast<sockaddr *>(&any4), sizeof any4);
}

}  // namespace

LiveStreamServer::LiveStreamServer(const QString &name, QObject *parent)
    : QObject(parent), name_(name), slot_(std::make_shared<FrameSlot>()) {}

LiveStreamServer::~LiveStreamServer() { stop(); }

bool LiveStreamServer::start(quint16 port, const QString &password, const QString &bindAddress) {
    stop();
    if (password.isEmpty()) return false;  // a picture for anyone who asks is never served
    const int fd = bindListener(port, bindAddress);
    if (fd < 0) return false;
    thread_ = new QThread;
    thread_->setObjectName(name_ + ":stream");
    hub_ = new StreamHub(slot_, password.toUtf8(), name_, fd, limits_);
    hub_->moveToThread(thread_);
    connect(hub_, &StreamHub::loginRefused, this, &LiveStreamServer::loginRefused, Qt::QueuedConnection);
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
