/*
 * Guards the console's listening sockets. GuardedSslServer caps connections per peer and in total
 * before any socket object exists, then attaches a ConnectionGuard to each accepted socket. The
 * guard aborts the socket on an oversized request, a request that runs too long, or silence past
 * the idle limit, and returns its peer slot when the socket is destroyed. RedirectServer applies
 * the same caps to plain HTTP and answers each request head with a 301 to the HTTPS port.
 */
#include "web/server_listener.h"

#include <QRegularExpression>
#include <QSslSocket>
#include <sys/socket.h>
#include <unistd.h>

namespace vc {
namespace {

// The address of an accepted descriptor, before any socket object exists for it.
QHostAddress peerOfDescriptor(qintptr descriptor) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    // When getpeername fails, a null address is returned, and the peer key is made from that.
    if (::getpeername(int(descriptor), reinterpret_cast<sockaddr *>(&address), &length) != 0) return {};
    QHostAddress peer;
    peer.setAddress(reinterpret_cast<const sockaddr *>(&address));
    return peer;
}

constexpr int kRedirectHeadBytes = 4096;
constexpr int kRedirectDeadlineMs = 5000;

}  // namespace

GuardedSslServer::GuardedSslServer(const WebLimits &limits, QObject *parent)
    : QSslServer(parent), limits_(limits), guard_(PeerLimits{limits.perPeer, limits.total}) {
    setHandshakeTimeout(limits.handshakeMs);
    // The caps are ours; Qt's queue of accepted connections must never be what stops accepting.
    setMaxPendingConnections(limits.total + 16);
}

void GuardedSslServer::incomingConnection(qintptr descriptor) {
    // Over a cap the connection is closed at once: every descriptor the process holds for a
    // stranger is one that recordings, the database and devices cannot have.
    const QString peer = PeerGuard::peerKey(peerOfDescriptor(descriptor));
    if (!guard_.admit(peer)) {
        ::close(int(descriptor));
        return;
    }
    // The new socket is found by comparing the child count before and after. When no socket
    // appeared, the slot that admit took is given back at once.
    const qsizetype before = children().size();
    QSslServer::incomingConnection(descriptor);
    // QSslServer makes the connection's socket as its newest child (or none when the
    // descriptor could not be taken); the guard watches it from before its first byte.
    auto *socket = children().size() > before ? qobject_cast<QSslSocket *>(children().last()) : nullptr;
    if (socket)
        new ConnectionGuard(socket, peer, this);
    else
        guard_.release(peer);
}

// The guard is the socket's child, so it is deleted with the socket, and its destructor releases
// the peer slot.
ConnectionGuard::ConnectionGuard(QTcpSocket *socket, const QString &peer, GuardedSslServer *server)
    : QObject(socket), socket_(socket), peer_(peer), server_(server), limits_(server->limits()),
      lastActivity_(Clock::now()) {
    // Connected before the HTTP server's own handlers: this one sees each byte first.
    connect(socket, &QTcpSocket::readyRead, this, &ConnectionGuard::onReadable);
    connect(socket, &QTcpSocket::bytesWritten, this, &ConnectionGuard::onWritten);
    if (auto *ssl = qobject_cast<QSslSocket *>(socket))
        connect(ssl, &QSslSocket::encryptedBytesWritten, this, &ConnectionGuard::onWritten);
    connect(&tick_, &QTimer::timeout, this, &ConnectionGuard::check);
    tick_.start(1000);
}

ConnectionGuard::~ConnectionGuard() {
    if (server_) server_->release(peer_);
}

void ConnectionGuard::onReadable() {
    // Each readyRead adds what is buffered to the running request size, and going over
    // maxRequestBytes aborts the socket. The first bytes after an answer restart the request
    // clock.
    const qint64 fresh = socket_->bytesAvailable();
    if (fresh <= 0) return;
    lastActivity_ = Clock::now();
    if (!requestOpen_) {
        requestOpen_ = true;
        requestStarted_ = lastActivity_;
    }
    requestBytes_ += fresh;
    if (requestBytes_ > limits_.maxRequestBytes) socket_->abort();
}

void ConnectionGuard::onWritten() {
    // An answer is under way: the request it answers is done with.
    lastActivity_ = Clock::now();
    requestOpen_ = false;
    requestBytes_ = 0;
}

// Runs each second. A request still open past requestDeadline is aborted unless the socket is
// marked streaming, and any socket silent past its idle limit (streamIdle when streaming) is
// aborted too.
void ConnectionGuard::check() {
    const auto now = Clock::now();
    const bool streaming = socket_->property(kStreamingProperty).toBool();
    if (requestOpen_ && !streaming && now - requestStarted_ > limits_.requestDeadline) {
        socket_->abort();
        return;
    }
    if (now - lastActivity_ > (streaming ? limits_.streamIdle : limits_.idle)) socket_->abort();
}

RedirectServer::RedirectServer(quint16 httpsPort, const WebLimits &limits, QObject *parent)
    : QTcpServer(parent), httpsPort_(httpsPort), limits_(limits), guard_(PeerLimits{limits.perPeer, limits.total}) {
    setMaxPendingConnections(limits.total + 16);
    connect(this, &QTcpServer::newConnection, this, &RedirectServer::takeConnections);
}

// Sockets over the caps are aborted and deleted at once. Each admitted socket releases its slot
// when destroyed, whether disconnect, the deadline or the answer ends it.
void RedirectServer::takeConnections() {
    while (QTcpSocket *socket = nextPendingConnection()) {
        const QString peer = PeerGuard::peerKey(socket->peerAddress());
        if (!guard_.admit(peer)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QObject::destroyed, this, [this, peer] { guard_.release(peer); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { answer(socket); });
        // A client that says nothing in time is closed.
        QTimer::singleShot(kRedirectDeadlineMs, socket, [socket] { socket->abort(); socket->deleteLater(); });
    }
}

void RedirectServer::answer(QTcpSocket *socket) {
    // The head is gathered across reads in a socket property and answered once a blank line
    // arrives or 4096 bytes are held, so a head that never ends is still answered.
    QByteArray head = socket->property("head").toByteArray() + socket->read(kRedirectHeadBytes);
    socket->setProperty("head", head);
    const bool complete = head.contains("\r\n\r\n") || head.contains("\n\n");
    if (!complete && head.size() < kRedirectHeadBytes) return;
    const QByteArray location = redirectTarget(head, httpsPort_, PeerGuard::peerKey(socket->localAddress()));
    socket->write("HTTP/1.1 301 Moved Permanently\r\nLocation: " + location +
                  "\r\nContent-Length: 0\r\nConnection: close\r\nX-Content-Type-Options: nosniff\r\n"
                  "Referrer-Policy: no-referrer\r\n\r\n");
    // The read handler is dropped so that later bytes trigger no second answer; disconnectFromHost
    // closes only after the pending write has gone out.
    disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
    socket->disconnectFromHost();
}

QByteArray redirectTarget(const QByteArray &head, quint16 httpsPort, const QString &fallbackHost) {
    static const QRegularExpression hostPattern(QStringLiteral("^(\\[[0-9A-Fa-f:.]+\\]|[A-Za-z0-9.-]{1,253})(:\\d{1,5})?$"));
    static const QRegularExpression pathPattern(QStringLiteral("^/[A-Za-z0-9/_.~-]{0,200}$"));
    QString host;
    QString path = QStringLiteral("/");
    const QList<QByteArray> lines = head.split('\n');
    if (!lines.isEmpty()) {
        const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
        if (requestLine.size() == 3) {
            const QString asked = QString::fromLatin1(requestLine[1]);
            if (pathPattern.match(asked).hasMatch() && !asked.contains(QLatin1String(".."))) path = asked;
        }
    }
    for (const QByteArray &line : lines) {
        if (!line.toLower().startsWith("host:")) continue;
        // Only the first Host line is used; an invalid value leaves host empty instead of trying
        // later lines.
        const QRegularExpressionMatch m = hostPattern.match(QString::fromLatin1(line.mid(5).trimmed()));
        if (m.hasMatch()) host = m.captured(1);
        break;
    }
    if (host.isEmpty()) {
        // The fallback is the local address's key, bracketed when it holds a colon, so ::1 becomes
        // [::1].
        host = fallbackHost;
        if (host.contains(u':')) host = u'[' + host + u']';
    }
    return QStringLiteral("https://%1:%2%3").arg(host).arg(httpsPort).arg(path).toLatin1();
}

}  // namespace vc
