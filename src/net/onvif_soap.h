#pragma once
// The SOAP requests the ONVIF client sends: a WS-Discovery probe, and service requests
// signed with a WS-UsernameToken whose password travels only as a digest,
// Base64(SHA-1(nonce + created + password)).
#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace vc {

inline constexpr char OnvifDeviceNs[] = "http://www.onvif.org/ver10/device/wsdl";
inline constexpr char OnvifMediaNs[] = "http://www.onvif.org/ver10/media/wsdl";

struct UsernameToken {
    QString user;
    QString password;
    QByteArray nonce;   // raw bytes, fresh for every request
    QDateTime created;  // in the device's clock (UTC)
};

// Base64(SHA-1(nonce + created + password)); `created` as it is written in the token.
QByteArray passwordDigest(const QByteArray &nonce, const QString &created, const QString &password);

// A WS-Discovery probe for network video transmitters, carrying `messageId`
// ("uuid:...") that answers quote in RelatesTo.
QByteArray discoveryProbe(const QString &messageId);

// A SOAP 1.2 envelope around `body` (one element, namespaces declared on it), signed with
// `token` unless its user is empty.
QByteArray soapRequest(const QString &body, const UsernameToken &token);

}  // namespace vc
