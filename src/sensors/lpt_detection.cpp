/*
 * Picks the parallel port for the sensors from a simulator file, a named address or the kernel's
 * parport devices, and reads bytes and single bits from it. Every candidate must pass
 * passesLoopTest before detectParallelPort returns it. readPort and readPin switch the data lines
 * to input before each read.
 */
#include "sensors/lpt_detection.h"

#include "platform/parport_device.h"
#include "platform/raw_port.h"
#include "platform/simulated_port.h"

namespace vc {

LptSources LptSources::fromEnvironment(const QString &settingAddress) {
    LptSources s;
    s.simulatorFile = qEnvironmentVariable("VIGILCORE_LPT_SIM");
    s.address = qEnvironmentVariable("VIGILCORE_LPT_ADDRESS");
    // A blank environment address counts as none; only then does the setting apply.
    if (s.address.trimmed().isEmpty()) s.address = settingAddress;
    return s;
}

bool passesLoopTest(PortAccess &port) {
    const int base = port.base();
    if (!port.writeByte(base + lpt::Control, 0) || !port.writeByte(base + lpt::Data, 0)) return false;
    const std::optional<quint8> back = port.readByte(base + lpt::Data);
    // A failed read and a non-zero byte both refuse the candidate.
    if (!back || *back != 0) return false;
    port.writeByte(base + lpt::Control, 0xFF);
    return true;
}

std::unique_ptr<PortAccess> detectParallelPort(const LptSources &sources, QStringList *notes) {
    auto note = [notes](const QString &text) {
        if (notes) notes->append(text);
    };
    auto tested = [&note](std::unique_ptr<PortAccess> port) -> std::unique_ptr<PortAccess> {
        if (passesLoopTest(*port)) return port;
        note(port->name() + QStringLiteral(": no port answers"));
        return nullptr;
    };
    if (!sources.simulatorFile.isEmpty()) return tested(std::make_unique<SimulatedPort>(sources.simulatorFile));

    QString error;
    if (!sources.address.trimmed().isEmpty()) {
        const std::optional<int> address = parsePortAddress(sources.address);
        if (!address) {
            note(sources.address + QStringLiteral(": not a port address"));
            // A bad named address ends the search, and the parport devices are not tried.
            return nullptr;
        }
        if (auto port = RawPort::open(*address, &error)) return tested(std::move(port));
        note(error);
        return nullptr;
    }
    // The first device that opens and passes the test wins, and each refusal adds a note.
    for (const QString &device : ParportDevice::devices(sources.deviceFolder)) {
        if (auto port = ParportDevice::open(device, &error)) {
            if (auto found = tested(std::move(port))) return found;
        } else {
            note(error);
        }
    }
    return nullptr;
}

std::optional<quint8> readPort(PortAccess &port, int address) {
    if (!port.writeByte(port.base() + lpt::Control, 0xFF)) return std::nullopt;
    return port.readByte(address);
}

int readPin(PortAccess &port, int address, int bit) {
    const std::optional<quint8> byte = readPort(port, address);
    if (!byte) return -1;
    // For example, the byte 0x80 with bit 7 gives 1.
    return (*byte >> bit) & 1;
}

}  // namespace vc
