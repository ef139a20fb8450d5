#pragma once
// The libcurl URL of a request. The host comes from the settings: a host that is not a
// plain name or address (blanks, "/", "@", "?", "#", control characters) gives no URL, so
// a setting can never steer a request to another server or path.
#include <QByteArray>
#include <QString>

#include "net/transfer_request.h"

namespace vc {

// The customary port of a protocol (25, 110, 21).
int defaultPort(Protocol protocol);
// Whether the port is the protocol's implicit-TLS port (465, 995, 990).
bool implicitTlsPort(Protocol protocol, int port);
// A host name or address fit for a URL; IPv6 addresses in brackets. Empty when unfit.
QString urlHost(const QString &host);
// "smtp://host:port/helo-name", "pop3s://host:995/", "ftp://host:21//folder/file.jpg" ...
// Empty when the host is unfit. For an FTP upload through a proxy, the proxy is the host.
QByteArray transferUrl(const TransferRequest &request);
// The FTP login name: "user@host" (":port" when not 21) through a proxy, else the user.
QString ftpLoginName(const TransferRequest &request);

}  // namespace vc
