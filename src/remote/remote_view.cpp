/*
 * Gives each camera stream a listening port, the code as its password, quality 100 and the bind
 * address, and leaves every stream switched off.
 */
#include "remote/remote_view.h"

#include <QHostAddress>
#include <QTcpServer>

#include "camera/camera_slots.h"

namespace vc {

quint16 firstFreePort(quint16 from, const QString &bindAddress) {
    const QHostAddress address = bindAddress.trimmed().isEmpty() ? QHostAddress(QHostAddress::Any)
                                                                 : QHostAddress(bindAddress.trimmed());
    if (address.isNull()) return 0;
    // Each port is tried by briefly listening with a QTcpServer that closes when it leaves scope.
    // The quint32 counter lets the loop stop after 65535.
    for (quint32 port = from; port <= 65535; ++port) {
        QTcpServer probe;
        if (probe.listen(address, quint16(port))) return quint16(port);
    }
    return 0;
}

bool prepareRemoteView(CameraSlots &cameras, const QString &authCode, const QString &bindAddress) {
    quint16 next = 10000;
    for (int n = 0; n < CameraSlots::kCount; ++n) {
        StreamPublisher &stream = cameras.slot(n).stream;
        stream.setServerMode(false);
        if (authCode.isEmpty()) {
            stream.setServerPassword(QString());
            continue;
        }
        const quint16 port = next ? firstFreePort(next, bindAddress) : 0;
        stream.setServerPort(port);
        stream.setServerPassword(authCode);
        stream.setServerQuality(100);
        stream.setBindAddress(bindAddress.trimmed());
        // Each camera's search starts just after the previous camera's port, for example 10000
        // then 10001. Once no port was found or 65535 was taken, next is 0 and every later camera
        // gets port 0.
        next = port && port < 65535 ? quint16(port + 1) : 0;
    }
    return !authCode.isEmpty();
}

}  // namespace vc
