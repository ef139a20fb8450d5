#include "net/onvif_discovery.h"

#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QTimer>
#include <QUdpSocket>
#include <QUuid>

#include "net/onvif_soap.h"

namespace vc {

namespace {

// UDP may lose the probe; WS-Discovery asks senders to repeat it. A second probe half-way
// to the deadline, answered by the same cameras, is folded into their first answer.
constexpr int RepeatAfterMs = 1000;

}  // namespace

OnvifDiscovery::OnvifDiscovery(QObject *parent)
    : QObject(parent), deadline_(new QTimer(this)), repeat_(new QTimer(this)) {
    deadline_->setSingleShot(true);
    repeat_->setSingleShot(true);
    connect(deadline_, &QTimer::timeout, this, [this] {
        stop();
        emit finished(cameras_);
    });
    connect(repeat_, &QTimer::timeout, this, &OnvifDiscovery::sendProbe);
}

OnvifDiscovery::~OnvifDiscovery() = default;

bool OnvifDiscovery::isRunning() const { return deadline_->isActive(); }

void OnvifDiscovery::start(const DiscoveryOptions &options) {
    stop();
    options_ = options;
    cameras_.clear();
    seen_.clear();
    messageId_ = QStringLiteral("uuid:") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    socket_ = new QUdpSocket(this);
    connect(socket_, &QUdpSocket::readyRead, this, &OnvifDiscovery::readAnswers);
    // Answers come back to the port the probe left from.
    socket_->bind(QHostAddress(QHostAddress::AnyIPv4), 0);
    deadline_->start(options_.deadlineMs);
    sendProbe();
    if (options_.deadlineMs > 2 * RepeatAfterMs) repeat_->start(RepeatAfterMs);
}

void OnvifDiscovery::stop() {
    deadline_->stop();
    repeat_->stop();
    if (socket_) {
        socket_->close();
        socket_->deleteLater();
        socket_ = nullptr;
    }
}

void OnvifDiscovery::sendProbe() {
    if (!socket_) return;
    const QByteArray probe = discoveryProbe(messageId_);
    // The kernel would send a multicast datagram out of one interface only (the default
    // route's); cameras sit on whichever network the station is wired to.
    for (const QNetworkInterface &nic : QNetworkInterface::allInterfaces()) {
        const auto flags = nic.flags();
        if (!(flags & QNetworkInterface::IsUp) ||
            !(flags & (QNetworkInterface::CanMulticast | QNetworkInterface::IsLoopBack)))
            continue;
        bool hasIpv4 = false;
        for (const QNetworkAddressEntry &entry : nic.addressEntries())
            hasIpv4 = hasIpv4 || entry.ip().protocol() == QAbstractSocket::IPv4Protocol;
        if (!hasIpv4) continue;
        socket_->setMulticastInterface(nic);
        socket_->writeDatagram(probe, options_.group, options_.port);
    }
    for (const QHostAddress &target : options_.unicastTargets) socket_->writeDatagram(probe, target, options_.port);
}

void OnvifDiscovery::readAnswers() {
    while (socket_ && socket_->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = socket_->receiveDatagram(65536);
        // Anything that is not an answer to this probe (garbage, other clients' probes
        // looped back, Hello messages) is passed over.
        for (const DiscoveredCamera &camera : probeMatches(parseSoapReply(datagram.data()), messageId_)) {
            const QString key = camera.endpoint.isEmpty() ? camera.address() : camera.endpoint;
            if (seen_.contains(key)) continue;
            seen_.insert(key);
            cameras_.append(camera);
            emit found(camera);
        }
    }
}

}  // namespace vc
