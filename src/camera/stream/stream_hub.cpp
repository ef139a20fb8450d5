#include "camera/stream/stream_hub.h"

#include <QDebug>
#include <atomic>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <unistd.h>
#include <utility>

#include "camera/stream/http_request.h"
#include "camera/stream/mjpeg_parts.h"

namespace vc {

namespace {

using namespace std::chrono_literals;

constexpr auto kRequestDeadline = 5s;   // a client must send its whole request by then
constexpr auto kSnapshotDeadline = 5s;  // a snapshot waits this long for a frame
constexpr auto kClosingDeadline = 5s;   // an answer not taken by then is thrown away
constexpr auto kStallDeadline = 20s;    // a viewer that takes nothing for this long is dropped
constexpr auto kFreshFrame = 1s;        // a frame this young is still "now"
constexpr int kSweepIntervalMs = 250;
// Qt reads no more than this ahead of us; beyond it the peer waits in TCP.
constexpr qint64 kReadBufferBytes = 2 * kMaxRequestHeadBytes;

std::atomic<int> allStreamConnections{0};

QByteArray streamHeader() {
    return "HTTP/1.1 200 OK\r\n"
           "Server: Vigilcore\r\n"
           "Connection: close\r\n"
           "Cache-Control: no-cache, no-store, must-revalidate\r\n"
           "Pragma: no-cache\r\n"
           "Content-Type: " +
           mjpegContentType() + "\r\n\r\n";
}

}  // namespace

StreamHub::StreamHub(std::shared_ptr<FrameSlot> slot, QByteArray password, QString name, qintptr listeningSocket,
                     PeerLimits limits)
    : slot_(std::move(slot)), password_(std::move(password)), name_(std::move(name)),
      listeningSocket_(listeningSocket), guard_(limits) {}

StreamHub::~StreamHub() {
    if (listeningSocket_ >= 0) ::close(int(listeningSocket_));  // stopped before it listened
    for (auto &[socket, client] : clients_) {
        socket->disconnect(this);
        socket->abort();
        --allStreamConnections;
    }
}

int StreamHub::connectionsInAll() { return allStreamConnections.load(); }

void StreamHub::listen() {
    const qintptr fd = std::exchange(listeningSocket_, -1);
    server_ = new QTcpServer(this);
    server_->setMaxPendingConnections(2 * kMaxViewers);
    if (!server_->setSocketDescriptor(fd)) {
        qWarning() << name_ << "live stream: cannot take over the listening socket:" << server_->errorString();
        ::close(int(fd));
        return;
    }
    connect(server_, &QTcpServer::newConnection, this, &StreamHub::acceptClients);
    sweepTimer_ = new QTimer(this);
    connect(sweepTimer_, &QTimer::timeout, this, &StreamHub::sweep);
    sweepTimer_->start(kSweepIntervalMs);
}

void StreamHub::acceptClients() {
    while (QTcpSocket *socket = server_->nextPendingConnection()) {
        socket->setParent(this);
        // Over a cap the connection is closed at once: every descriptor the process holds
        // for a stranger is one that recordings, the database and devices cannot have.
        const QString peer = PeerGuard::peerKey(socket->peerAddress());
        if (allStreamConnections.load() >= kMaxStreamConnectionsInAll || !guard_.admit(peer)) {
            socket->abort();
            delete socket;
            continue;
        }
        ++allStreamConnections;
        socket->setReadBufferSize(kReadBufferBytes);
        Client &c = clients_[socket];
        c.peer = peer;
        c.since = c.lastProgress = Clock::now();
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadable(socket); });
        connect(socket, &QTcpSocket::bytesWritten, this, [this, socket] { onWritten(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] { drop(socket); });
        if (socket->bytesAvailable() > 0) onReadable(socket);
    }
}

void StreamHub::onReadable(QTcpSocket *socket) {
    auto it = clients_.find(socket);
    if (it == clients_.end()) return;
    Client &c = it->second;
    if (c.mode != Mode::Reading) {
        socket->readAll();  // nothing more is expected from a client once it asked
        return;
    }
    c.head += socket->read(kMaxRequestHeadBytes + 1 - c.head.size());
    HttpRequestHead head;
    switch (parseRequestHead(c.head, head)) {
    case HeadStatus::Incomplete:
        return;
    case HeadStatus::TooLarge:
        finish(socket, c, plainResponse(431, "Request Header Fields Too Large"));
        return;
    case HeadStatus::Invalid:
        finish(socket, c, plainResponse(400, "Bad Request"));
        return;
    case HeadStatus::Complete:
        break;
    }
    const QByteArray path = head.path();
    const QByteArray authorization = head.header("Authorization");
    const bool admitted = basicAuthMatches(authorization, password_);
    if (admitted) guard_.succeeded(c.peer);
    if (head.method != "GET") {
        finish(socket, c, plainResponse(405, "Method Not Allowed", "Allow: GET\r\n"));
    } else if (!admitted) {
        refuseLogin(socket, c, !authorization.isEmpty());
    } else if (path == "/snapshot.jpg") {
        c.mode = Mode::WaitingSnapshot;
        c.since = Clock::now();
        ++slot_->snapshotWaiters;
        sendSnapshot(socket, c);
    } else if (path == "/" || path == "/stream.mjpg") {
        if (slot_->viewers.load() >= kMaxViewers) {
            finish(socket, c, plainResponse(503, "Service Unavailable", "Retry-After: 10\r\n"));
            return;
        }
        c.mode = Mode::Streaming;
        c.since = c.lastProgress = Clock::now();
        ++slot_->viewers;
        socket->write(streamHeader());
        sendPart(socket, c);
    } else {
        finish(socket, c, plainResponse(404, "Not Found"));
    }
}

bool StreamHub::latest(QByteArray &jpeg, std::uint64_t &sequence, bool freshOnly) const {
    QMutexLocker locker(&slot_->lock);
    if (slot_->sequence == 0 || (freshOnly && Clock::now() - slot_->publishedAt > kFreshFrame)) return false;
    jpeg = slot_->jpeg;  // shared, not copied
    sequence = slot_->sequence;
    return true;
}

// Sends the latest frame unless the viewer has it already or its socket is still busy with
// an earlier one; then only a note is kept, so a slow viewer gets the newest frame once it
// has caught up and skips the ones in between.
void StreamHub::sendPart(QTcpSocket *socket, Client &c) {
    QByteArray jpeg;
    std::uint64_t sequence = 0;
    // The first part may be a frame from just before the viewer came; an older one is stale.
    if (!latest(jpeg, sequence, c.sentSequence == 0) || sequence == c.sentSequence) return;
    if (socket->bytesToWrite() > 0) {
        c.wantsLatest = true;
        return;
    }
    c.wantsLatest = false;
    c.sentSequence = sequence;
    socket->write(mjpegPartHead(jpeg.size()));
    socket->write(jpeg);  // Qt keeps a reference to a large array rather than copying it
    socket->write("\r\n");
}

void StreamHub::sendSnapshot(QTcpSocket *socket, Client &c) {
    QByteArray jpeg;
    std::uint64_t sequence = 0;
    if (!latest(jpeg, sequence, true)) return;  // wait for the next frame
    leaveMode(c);
    c.mode = Mode::Closing;
    c.since = Clock::now();
    socket->write("HTTP/1.1 200 OK\r\nServer: Vigilcore\r\nContent-Type: image/jpeg\r\nContent-Length: " +
                  QByteArray::number(jpeg.size()) +
                  "\r\nCache-Control: no-cache, no-store, must-revalidate\r\nConnection: close\r\n\r\n");
    socket->write(jpeg);
    socket->disconnectFromHost();
}

void StreamHub::deliverFrame() {
    {
        QMutexLocker locker(&slot_->lock);
        slot_->notifyPending = false;
    }
    // disconnectFromHost may drop a client at once; walk a copy of the keys.
    std::vector<QTcpSocket *> sockets;
    sockets.reserve(clients_.size());
    for (const auto &[socket, client] : clients_) sockets.push_back(socket);
    for (QTcpSocket *socket : sockets) {
        auto it = clients_.find(socket);
        if (it == clients_.end()) continue;
        if (it->second.mode == Mode::Streaming) sendPart(socket, it->second);
        else if (it->second.mode == Mode::WaitingSnapshot) sendSnapshot(socket, it->second);
    }
}

void StreamHub::onWritten(QTcpSocket *socket) {
    auto it = clients_.find(socket);
    if (it == clients_.end()) return;
    Client &c = it->second;
    c.lastProgress = Clock::now();
    if (c.mode == Mode::Streaming && c.wantsLatest && socket->bytesToWrite() == 0) sendPart(socket, c);
}

void StreamHub::finish(QTcpSocket *socket, Client &c, const QByteArray &response) {
    leaveMode(c);
    c.mode = Mode::Closing;
    c.since = Clock::now();
    socket->write(response);
    socket->disconnectFromHost();
}

// A missing or wrong password. A request without any is how viewer programs begin (they
// learn of the realm from the answer), so only a wrong one counts as a failure.
void StreamHub::refuseLogin(QTcpSocket *socket, Client &c, bool attempted) {
    const QByteArray answer = plainResponse(
        401, "Unauthorized", "WWW-Authenticate: Basic realm=\"Vigilcore " + name_.toUtf8() + "\", charset=\"UTF-8\"\r\n");
    const PeerGuard::Refusal refusal = attempted ? guard_.failed(c.peer) : PeerGuard::Refusal{};
    if (refusal.report) emit loginRefused(c.peer, refusal.failuresSinceReport);
    if (refusal.delay.count() <= 0) {
        finish(socket, c, answer);
        return;
    }
    // The answer waits without holding anything but the socket; the sweep sends it.
    c.mode = Mode::Delayed;
    c.since = Clock::now() + refusal.delay;
    c.delayedAnswer = answer;
}

void StreamHub::leaveMode(Client &c) {
    if (c.mode == Mode::Streaming) --slot_->viewers;
    if (c.mode == Mode::WaitingSnapshot) --slot_->snapshotWaiters;
    c.mode = Mode::Closing;
}

void StreamHub::drop(QTcpSocket *socket) {
    auto it = clients_.find(socket);
    if (it == clients_.end()) return;
    leaveMode(it->second);
    guard_.release(it->second.peer);
    --allStreamConnections;
    clients_.erase(it);
    socket->disconnect(this);
    socket->deleteLater();
}

// Deadlines: a request that never completes, a snapshot with no frame, an answer nobody
// takes, a viewer that stopped reading.
void StreamHub::sweep() {
    const auto now = Clock::now();
    std::vector<QTcpSocket *> unanswered, expired, due;
    for (auto &[socket, c] : clients_) {
        if (c.mode == Mode::Delayed && now >= c.since) due.push_back(socket);
        if (c.mode == Mode::WaitingSnapshot && now - c.since > kSnapshotDeadline) unanswered.push_back(socket);
        const bool late = (c.mode == Mode::Reading && now - c.since > kRequestDeadline) ||
                          (c.mode == Mode::Closing && now - c.since > kClosingDeadline) ||
                          (c.mode == Mode::Streaming && socket->bytesToWrite() > 0 &&
                           now - c.lastProgress > kStallDeadline);
        if (late) expired.push_back(socket);
    }
    // Answering or dropping may end a connection at once, so the map is changed only here.
    for (QTcpSocket *socket : due) {
        auto it = clients_.find(socket);
        if (it != clients_.end()) finish(socket, it->second, std::exchange(it->second.delayedAnswer, {}));
    }
    for (QTcpSocket *socket : unanswered) {
        auto it = clients_.find(socket);
        if (it != clients_.end())
            finish(socket, it->second, plainResponse(503, "Service Unavailable", "Retry-After: 10\r\n"));
    }
    for (QTcpSocket *socket : expired) {
        drop(socket);
        socket->abort();
    }
}

}  // namespace vc
