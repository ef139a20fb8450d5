#pragma once
// The console's listening sockets and the limits that keep one client from holding them:
// connections capped in all and per address at accept (over a cap the connection is closed
// before TLS begins), the TLS handshake within a deadline, a request at most so large and
// complete within a deadline, and a connection that neither sends nor takes a byte for a
// while closed. Web thread only.
#include <QHostAddress>
#include <QPointer>
#include <QSslServer>
#include <QTcpServer>
#include <QTimer>
#include <chrono>

#include "camera/stream/peer_guard.h"
#include "web/server_route.h"

class QSslSocket;

namespace vc {

struct WebLimits {
    int perPeer = 32;                 // a browser opens several; a grid of streams a few more
    int total = 256;
    int handshakeMs = 5000;
    qint64 maxRequestBytes = 256 * 1024;
    std::chrono::seconds requestDeadline{10};  // first byte of a request to the start of its answer
    std::chrono::seconds idle{30};             // neither a byte in nor out
    std::chrono::seconds streamIdle{60};       // a stream whose client has not taken a byte
};

class ConnectionGuard;

// A TLS server whose connections are counted and watched.
class GuardedSslServer : public QSslServer {
    Q_OBJECT
public:
    explicit GuardedSslServer(const WebLimits &limits, QObject *parent = nullptr);
    int connections() const { return guard_.connections(); }
    const WebLimits &limits() const { return limits_; }
    void release(const QString &peer) { guard_.release(peer); }

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    WebLimits limits_;
    PeerGuard guard_;
};

// Watches one connection; a child of its socket, so it goes with it.
class ConnectionGuard : public QObject {
    Q_OBJECT
public:
    ConnectionGuard(QTcpSocket *socket, const QString &peer, GuardedSslServer *server);
    ~ConnectionGuard() override;

private:
    using Clock = std::chrono::steady_clock;
    void onReadable();
    void onWritten();
    void check();

    QTcpSocket *socket_;
    QString peer_;
    QPointer<GuardedSslServer> server_;
    WebLimits limits_;
    QTimer tick_;
    qint64 requestBytes_ = 0;
    Clock::time_point lastActivity_;
    Clock::time_point requestStarted_{};
    bool requestOpen_ = false;
};

// The plain HTTP port: every request is answered with a redirect to the same host's HTTPS
// port and the connection closed; nothing else is served on it.
class RedirectServer : public QTcpServer {
    Q_OBJECT
public:
    RedirectServer(quint16 httpsPort, const WebLimits &limits, QObject *parent = nullptr);

private:
    void takeConnections();
    void answer(QTcpSocket *socket);

    quint16 httpsPort_;
    WebLimits limits_;
    PeerGuard guard_;
};

// The redirect's target for a request head (request line and headers): https://<host>:<port>
// and the request's path when it is a plain one, else "/". A Host that is no host name or
// address gives the listening address `fallbackHost`.
QByteArray redirectTarget(const QByteArray &head, quint16 httpsPort, const QString &fallbackHost);

}  // namespace vc
