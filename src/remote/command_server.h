#pragma once
// Remote control by TCP: the server `Server` greets each client, and takes everything a
// client sent at one moment as one command text. A text whose first token is the
// authentication code (holdsCodeToken) is answered with runCommand's reply, any other with
// "ERR 1: " and the login-failed text.
//
// Facing a network, it guards itself. A client that has not yet sent a text beginning with
// the code is closed 10 s after it connected, and at most 2 of them per peer address and 8
// in all are held: a newcomer over either cap closes the oldest such client of its address,
// else the oldest of all, so idle sockets can never keep anyone out for long. A client that
// gave the code counts against caps of its own (per peer and in all, checked when it first
// gives the code), so no number of idle sockets turns it away; it is closed after two
// minutes of silence. Every text must still carry the code. A command text limit (a client
// sending more is closed), and wrong codes answered after a growing delay and logged once
// per peer per minute, the text itself never.
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <chrono>
#include <deque>
#include <functional>
#include <unordered_map>

#include "camera/stream/peer_guard.h"

class QTcpSocket;
class QTimer;

namespace vc {

class EventSink;
class InterfaceTexts;

// The port of a settings text: decimal digits only, 1 to 65535; 0 for anything else.
quint16 tcpPortOf(const QString &text);

struct CommandServerLimits {
    PeerLimits peers{4, 16};               // clients that gave the code: 4 per address, 16 in all; failure delays
    int waitingPerPeer = 2;                // clients yet to give the code, per address
    int waitingTotal = 8;                  // and in all
    std::chrono::milliseconds loginWithin{10000};  // a client without the code this long is closed
    int maxCommandBytes = 4096;            // a command text longer than this closes the client
    std::chrono::milliseconds idle{120000};  // a client that gave the code, silent this long, is closed
};

class CommandServer : public QObject {
    Q_OBJECT
public:
    // authCode: read at each text. command: runCommand on the text.
    CommandServer(const InterfaceTexts &texts, EventSink &events, std::function<QString()> authCode,
                  std::function<QString(const QString &text)> command, QObject *parent = nullptr);
    ~CommandServer() override;

    // Closes, then listens on `port` (a settings text, see tcpPortOf) at `bindAddress`
    // (empty: every address). False when the port is not a usable number, the address is
    // not a numeric address, or the port cannot be listened on.
    bool open(const QString &port, const QString &bindAddress);
    // Stops listening and closes every client.
    void close();
    bool isListening() const { return Server.isListening(); }
    quint16 port() const { return Server.serverPort(); }
    int clientCount() const { return int(clients_.size()); }
    // Clients that have not given the code yet.
    int waitingCount() const { return int(waiting_.size()); }

    void setLimits(const CommandServerLimits &limits);
    // "<product> <version> Remote Control", sent to each new client.
    QString greeting;

    QTcpServer Server;

    void clientConnected(QTcpSocket *socket);
    void clientReadable(QTcpSocket *socket);

private:
    struct Client {
        QString peer;
        bool gaveCode = false;
        QTimer *idle = nullptr;     // the login deadline, then the idle time
        QTimer *delayed = nullptr;  // a refusal waiting to be sent
    };
    void acceptClients();
    void makeRoomFor(const QString &peer);
    bool admitWithCode(QTcpSocket *socket, Client &client);
    void drop(QTcpSocket *socket);
    void refuse(QTcpSocket *socket, Client &client);

    const InterfaceTexts &texts_;
    EventSink &events_;
    std::function<QString()> authCode_;
    std::function<QString(const QString &)> command_;
    CommandServerLimits limits_;
    PeerGuard guard_;
    std::unordered_map<QTcpSocket *, Client> clients_;
    std::deque<QTcpSocket *> waiting_;  // the clients without the code, oldest first
};

}  // namespace vc
