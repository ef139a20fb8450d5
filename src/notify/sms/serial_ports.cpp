/*
 * Lists the port names Qt reports, then appends each name from the environment variable that is
 * not already listed.
 */
#include "notify/sms/serial_ports.h"

#include <QSerialPortInfo>

namespace vc {

QStringList listSerialPorts() {
    QStringList ports;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        ports.append(info.portName());
    const QString extra = qEnvironmentVariable("VIGILCORE_SERIAL_PORTS");
    // An input such as "a::b" yields "a" and "b"; the empty piece is skipped.
    for (const QString &name : extra.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        if (!ports.contains(name)) ports.append(name);
    return ports;
}

}  // namespace vc
