#pragma once
// A parallel port by raw port I/O (ioperm, inb, outb) at an address the operator named.
// Only the port's three registers are opened for the process; no other address is read or
// written. Needs the right to do port I/O (root or CAP_SYS_RAWIO) and an x86 machine.
#include <memory>

#include "platform/port_access.h"

namespace vc {

class RawPort : public PortAccess {
public:
    // Asks for access to `base` .. `base` + 2; null (and `error` set) when refused.
    static std::unique_ptr<RawPort> open(int base, QString *error = nullptr);
    ~RawPort() override;

    int base() const override { return base_; }
    QString name() const override;
    std::optional<quint8> readByte(int address) override;
    bool writeByte(int address, quint8 value) override;

private:
    explicit RawPort(int base) : base_(base) {}
    bool ours(int address) const { return address >= base_ && address <= base_ + lpt::Control; }

    const int base_;
};

// "0x378" or "888" (decimal); nothing for other text or an address no port can have.
std::optional<int> parsePortAddress(const QString &text);

}  // namespace vc
