#pragma once
// The serial ports the station offers for the modem.
#include <QStringList>

namespace vc {

// The ports the system reports, then every port named in VIGILCORE_SERIAL_PORTS (separated
// by ":"; pseudo-terminals and test rigs) that is not listed already.
QStringList listSerialPorts();

}  // namespace vc
