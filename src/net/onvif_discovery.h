#pragma once
// Finding ONVIF cameras: a WS-Discovery probe sent to the multicast group on every network
// interface that is up (the loopback too, so a camera simulated on this machine is found),
// and to any unicast addresses given, then the answers gathered until the deadline. All on
// the caller's thread, driven by its event loop.
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QSet>

#include "net/onvif_answers.h"

class QTimer;
class QUdpSocket;

namespace vc {

struct DiscoveryOptions {
    QHostAddress group{QStringLiteral("239.255.255.250")};
    quint16 port = 3702;
    int deadlineMs = 3000;
    // Devices to probe directly as well: networks whose switches drop multicast.
    QList<QHostAddress> unicastTargets;
};

class OnvifDiscovery : public QObject {
    Q_OBJECT
public:
    explicit OnvifDiscovery(QObject *parent = nullptr);
    ~OnvifDiscovery() override;

    // Sends the probe and gathers answers until the deadline; a search still running is
    // ended first (without its `finished`).
    void start(const DiscoveryOptions &options = {});
    void stop();
    bool isRunning() const;
    QList<DiscoveredCamera> cameras() const { return cameras_; }

signals:
    // Each camera once, as its first answer arrives.
    void found(const vc::DiscoveredCamera &camera);
    // At the deadline, every camera that answered (possibly none).
    void finished(const QList<vc::DiscoveredCamera> &cameras);

private:
    void sendProbe();
    void readAnswers();

    DiscoveryOptions options_;
    QUdpSocket *socket_ = nullptr;
    QTimer *deadline_ = nullptr;
    QTimer *repeat_ = nullptr;
    QString messageId_;
    QList<DiscoveredCamera> cameras_;
    QSet<QString> seen_;
};

}  // namespace vc
