/*
 * Reaches a parallel port's registers with x86 port instructions after ioperm grants access to its
 * three addresses. On other processors, opening fails and reads and writes fail. parsePortAddress
 * turns operator text into a base that open accepts.
 */
#include "platform/raw_port.h"

#include <cerrno>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <sys/io.h>
#define VC_HAVE_PORT_IO 1
#endif

namespace vc {

std::optional<int> parsePortAddress(const QString &text) {
    const QString t = text.trimmed();
    bool ok = false;
    const bool hex = t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive);
    // "0x378" is read as hexadecimal 888; text without the prefix is decimal.
    const int address = hex ? t.mid(2).toInt(&ok, 16) : t.toInt(&ok, 10);
    // Port 0 upwards holds the machine's own controllers; the registers must fit below 0x10000.
    if (!ok || address < 0x100 || address > 0xFFFF - lpt::Control) return std::nullopt;
    return address;
}

std::unique_ptr<RawPort> RawPort::open(int base, QString *error) {
#ifdef VC_HAVE_PORT_IO
    // Grants access to base, base + 1 and base + 2 only; a refusal puts the errno text into error,
    // such as "0x378: …".
    if (::ioperm(static_cast<unsigned long>(base), lpt::Control + 1, 1) != 0) {
        if (error)
            *error = QStringLiteral("0x%1: %2").arg(base, 0, 16).arg(QString::fromLocal8Bit(std::strerror(errno)));
        return nullptr;
    }
    return std::unique_ptr<RawPort>(new RawPort(base));
#else
    if (error) *error = QStringLiteral("0x%1: no port I/O on this machine").arg(base, 0, 16);
    return nullptr;
#endif
}

RawPort::~RawPort() {
#ifdef VC_HAVE_PORT_IO
    ::ioperm(static_cast<unsigned long>(base_), lpt::Control + 1, 0);
#endif
}

// Base 0x3bc is shown as "0x3BC".
QString RawPort::name() const { return QStringLiteral("0x") + QString::number(base_, 16).toUpper(); }

std::optional<quint8> RawPort::readByte(int address) {
    // Any address ours does not accept gives nothing and touches no port.
    if (!ours(address)) return std::nullopt;
#ifdef VC_HAVE_PORT_IO
    return quint8(::inb(static_cast<unsigned short>(address)));
#else
    return std::nullopt;
#endif
}

bool RawPort::writeByte(int address, quint8 value) {
    if (!ours(address)) return false;
#ifdef VC_HAVE_PORT_IO
    ::outb(value, static_cast<unsigned short>(address));
    return true;
#else
    (void)value;
    return false;
#endif
}

}  // namespace vc
