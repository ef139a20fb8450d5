/*
 * Serves the TCP remote control. QTcpServer hands over clients, and each one is kept in clients_
 * with one timer. Clients still without the code are also queued in waiting_, oldest first.
 * acceptClients makes room, starts the login deadline and wires the socket's signals.
 * clientReadable takes each read as one whole command text and checks its first token. It either
 * refuses through refuse, with a delay and logging decided by guard_, or admits the client under
 * guard_'s caps and hands the text to command_. drop is where a client leaves the map and the
 * queue and gives back its guard slot; callers abort the socket after it.
 */
#include "remote/command_server.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>

#include "core/event_sink.h"
#include "remote/command_interpreter.h"
#include "settings/interface_texts.h"

namespace vc {

// Examples: " 8080 " gives 8080; "+80", "8O", "0" and "70000" give 0, the last passing the
// five-digit test but failing the range; "123456" fails on length.
quint16 tcpPortOf(const QString &text) {
    const QString t = text.trimmed();
    if (t.isEmpty() || t.size() > 5) return 0;
    for (QChar c : t)
        if (c < u'0' || c > u'9') return 0;
    const int port = t.toInt();
    return port >= 1 && port <= 65535 ? quint16(port) : 0;
}

CommandServer::CommandServer(const InterfaceTexts &texts, EventSink &events, std::function<QString()> authCode,
                             std::function<QString(const QString &)> command, QObject *parent)
    : QObject(parent), texts_(texts), events_(events), authCode_(std::move(authCode)), command_(std::move(command)),
      guard_(limits_.peers) {
    Server.setObjectName(QStringLiteral("Server"));
    connect(&Server, &QTcpServer::newConnection, this, &CommandServer::acceptClients);
}

CommandServer::~CommandServer() { close(); }

void CommandServer::setLimits(const CommandServerLimits &limits) {
    limits_ = limits;
    guard_ = PeerGuard(limits.peers);
}

bool CommandServer::open(const QString &port, const QString &bindAddress) {
    close();
    const quint16 number = tcpPortOf(port);
    if (number == 0) return false;
    QHostAddress address(QHostAddress::Any);
    if (!bindAddress.trimmed().isEmpty()) {
        address = QHostAddress(bindAddress.trimmed());
        // QHostAddress parses only numeric addresses, so a host name gives a null address and open
        // fails without listening.
        if (address.isNull()) return false;
    }
    return Server.listen(address, number);
}

void CommandServer::close() {
    Server.close();
    // drop erases the first entry each time, so the loop ends once every client is gone. drop also
    // cuts the socket's connections to this before abort, so the disconnected signal cannot call
    // back in.
    while (!clients_.empty()) {
        QTcpSocket *socket = clients_.begin()->first;
        drop(socket);
        socket->abort();
    }
}

void CommandServer::acceptClients() {
    while (QTcpSocket *socket = Server.nextPendingConnection()) {
        const QString peer = PeerGuard::peerKey(socket->peerAddress());
        // Room is made before the newcomer joins clients_ and waiting_, so it can never evict
        // itself.
        makeRoomFor(peer);
        socket->setParent(this);
        // Qt holds no more than one text too many; the rest waits in the kernel.
        socket->setReadBufferSize(limits_.maxCommandBytes + 1);
        Client &c = clients_[socket];
        c.peer = peer;
        // The timer is a child of the socket and dies with it. Until the code is given it holds
        // the login deadline, and clientReadable restarts it only after that.
        c.idle = new QTimer(socket);
        c.idle->setSingleShot(true);
        connect(c.idle, &QTimer::timeout, this, [this, socket] {
            drop(socket);
            socket->abort();
        });
        c.idle->start(limits_.loginWithin);
        waiting_.push_back(socket);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { clientReadable(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] { drop(socket); });
        clientConnected(socket);
    }
}

// Idle sockets cannot lock the port: the newcomer takes the place of the oldest client
// still without the code, of its own address first.
void CommandServer::makeRoomFor(const QString &peer) {
    const auto ofPeer = [this, &peer](QTcpSocket *s) { return clients_.at(s).peer == peer; };
    QTcpSocket *oldest = nullptr;
    // The per-address cap is checked first. With waitingPerPeer 2 and two waiting clients from the
    // same address, the older of those two goes. Otherwise, once 8 wait in all, the oldest overall
    // goes.
    if (std::count_if(waiting_.begin(), waiting_.end(), ofPeer) >= limits_.waitingPerPeer)
        oldest = *std::find_if(waiting_.begin(), waiting_.end(), ofPeer);
    else if (int(waiting_.size()) >= limits_.waitingTotal && !waiting_.empty())
        oldest = waiting_.front();
    if (!oldest) return;
    drop(oldest);
    oldest->abort();
}

// The first text with the code: the client leaves the waiting ones and counts against the
// caps of clients that gave it. False (the client closed) when those are full.
bool CommandServer::admitWithCode(QTcpSocket *socket, Client &c) {
    if (c.gaveCode) return true;
    // admit refuses when the caps for clients that gave the code are full; the client is then
    // closed even though its code was right.
    if (!guard_.admit(c.peer)) {
        drop(socket);
        socket->abort();
        return false;
    }
    c.gaveCode = true;
    // Leaving waiting_ means the client no longer counts against the waiting caps or can be
    // evicted by makeRoomFor.
    std::erase(waiting_, socket);
    return true;
}

void CommandServer::clientConnected(QTcpSocket *socket) {
    socket->write(greeting.toUtf8());
    // The peer was stored in clients_ by acceptClients just before this call.
    events_.logLine(texts_.msg(QStringLiteral("log_remote_connected")) + clients_[socket].peer, grade::Warning);
}

void CommandServer::clientReadable(QTcpSocket *socket) {
    auto it = clients_.find(socket);
    if (it == clients_.end()) return;
    Client &c = it->second;
    if (c.gaveCode) c.idle->start(limits_.idle);  // a client without the code keeps its deadline
    const QByteArray bytes = socket->readAll();
    // The read buffer holds at most maxCommandBytes + 1, so an oversized text shows up here as one
    // byte too many and closes the client.
    if (bytes.size() > limits_.maxCommandBytes) {
        drop(socket);
        socket->abort();
        return;
    }
    if (c.delayed) return;  // a refusal is on its way; nothing more is read meanwhile
    const QString text = QString::fromUtf8(bytes);
    // authCode_ is called for every text, so a changed code applies to the very next text.
    if (!holdsCodeToken(text, authCode_())) {
        refuse(socket, c);
        return;
    }
    // guard_ hears of the right code before admission, which may still turn the client away.
    guard_.succeeded(c.peer);
    if (!admitWithCode(socket, c)) return;
    c.idle->start(limits_.idle);
    const QString reply = command_(text);
    // The command may have run the event loop; the client may be gone.
    if (clients_.count(socket)) socket->write(reply.toUtf8());
}

void CommandServer::refuse(QTcpSocket *socket, Client &c) {
    const QByteArray answer = (QStringLiteral("ERR 1: ") + texts_.msg(QStringLiteral("msg_login_fail"))).toUtf8();
    // guard_ decides both the delay and whether this failure is logged; the log line carries the
    // count of failures since the last report, never the text.
    const PeerGuard::Refusal refusal = guard_.failed(c.peer);
    if (refusal.report)
        events_.logLine(texts_.msg(QStringLiteral("log_remote_login_fail")) + c.peer + QStringLiteral(" (") +
                        QString::number(refusal.failuresSinceReport) + u')',
                    grade::Warning);
    if (refusal.delay.count() <= 0) {
        socket->write(answer);
        return;
    }
    // While delayed is set, clientReadable reads and discards whatever arrives, so a wrong code
    // cannot be retried before its answer is sent.
    c.delayed = new QTimer(socket);
    c.delayed->setSingleShot(true);
    c.delayed->setTimerType(Qt::PreciseTimer);  // never sooner than the delay
    connect(c.delayed, &QTimer::timeout, this, [this, socket, answer] {
        // The socket may have been dropped while the timer ran, so the client is looked up again.
        auto it = clients_.find(socket);
        if (it == clients_.end()) return;
        // deleteLater, because the timer is inside its own timeout.
        it->second.delayed->deleteLater();
        it->second.delayed = nullptr;
        socket->write(answer);
    });
    c.delayed->start(refusal.delay);
}

void CommandServer::drop(QTcpSocket *socket) {
    auto it = clients_.find(socket);
    if (it == clients_.end()) return;
    // A client that gave the code holds a guard slot, which is given back; one still waiting only
    // leaves the queue.
    if (it->second.gaveCode)
        guard_.release(it->second.peer);
    else
        std::erase(waiting_, socket);
    clients_.erase(it);
    // Cutting the signals first means no readyRead or disconnected lambda reaches this after the
    // entry is gone.
    socket->disconnect(this);
    socket->deleteLater();
}

}  // namespace vc
