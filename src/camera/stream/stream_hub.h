#pragma once
// The stream thread's side of a live stream server: the listening socket, the clients, and
// the handing out of each new frame. Every member is used on the stream thread only.
#include <QObject>
#include <QString>
#include <chrono>
#include <memory>
#include <unordered_map>

#include "camera/stream/frame_slot.h"
#include "camera/stream/peer_guard.h"

class QTcpServer;
class QTcpSocket;
class QTimer;

namespace vc {

inline constexpr int kMaxViewers = 8;
// Connections all live streams of the process hold together; each stream has its own caps
// (PeerLimits) below this.
inline constexpr int kMaxStreamConnectionsInAll = 128;

class StreamHub : public QObject {
    Q_OBJECT
public:
    // `listeningSocket` is bound and listening; the hub owns it from now on.
    StreamHub(std::shared_ptr<FrameSlot> slot, QByteArray password, QString name, qintptr listeningSocket,
              PeerLimits limits = {});
    ~StreamHub() override;

    void listen();        // on the stream thread: starts accepting clients
    void deliverFrame();  // a new frame was published

    // Connections of every live stream in the process.
    static int connectionsInAll();

signals:
    // A peer sent a wrong password: at most once per peer per `reportEvery`, with the
    // number of its failures since the last report. The password is never passed on.
    void loginRefused(const QString &peer, int failures);

private:
    using Clock = std::chrono::steady_clock;
    enum class Mode { Reading, Streaming, WaitingSnapshot, Delayed, Closing };
    struct Client {
        Mode mode = Mode::Reading;
        QByteArray head;                 // request bytes received so far
        Clock::time_point since;         // start of the current mode
        Clock::time_point lastProgress;  // last time the viewer took bytes
        std::uint64_t sentSequence = 0;
        bool wantsLatest = false;        // a frame came while the socket was still busy
        QString peer;                    // PeerGuard key of its address
        QByteArray delayedAnswer;        // Delayed: sent once `since` is reached
    };

    void acceptClients();
    void onReadable(QTcpSocket *socket);
    void onWritten(QTcpSocket *socket);
    void handleRequest(QTcpSocket *socket, Client &client);
    void sendPart(QTcpSocket *socket, Client &client);
    void sendSnapshot(QTcpSocket *socket, Client &client);
    void finish(QTcpSocket *socket, Client &client, const QByteArray &response);
    void leaveMode(Client &client);
    void drop(QTcpSocket *socket);
    void sweep();
    void refuseLogin(QTcpSocket *socket, Client &client, bool attempted);
    bool latest(QByteArray &jpeg, std::uint64_t &sequence, bool freshOnly) const;

    std::shared_ptr<FrameSlot> slot_;
    QByteArray password_;
    QString name_;
    qintptr listeningSocket_ = -1;  // until the server adopts it
    QTcpServer *server_ = nullptr;
    QTimer *sweepTimer_ = nullptr;
    std::unordered_map<QTcpSocket *, Client> clients_;
    PeerGuard guard_;
};

}  // namespace vc
