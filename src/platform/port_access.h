#pragma once
// A parallel port seen as bytes at I/O addresses: the data register at the port's base
// address, the status register at base + 1 and the control register at base + 2. The
// sensors read and write only these three; each kind of port (the kernel's parport device,
// raw port I/O, a simulator file) maps them onto what it really drives.
//
// A port object is used from one thread at a time (the sensors' worker): device calls may
// wait.
#include <QString>
#include <optional>

namespace vc {

namespace lpt {
constexpr int Data = 0;
constexpr int Status = 1;
constexpr int Control = 2;
// Control bit 5: the data lines are inputs (the port reads what the sensors drive).
constexpr quint8 kInputMode = 0x20;
}  // namespace lpt

class PortAccess {
public:
    virtual ~PortAccess() = default;

    // The data register's address; status and control follow it.
    virtual int base() const = 0;
    // What the operator is shown: "/dev/parport0", "0x378", the simulator's file.
    virtual QString name() const = 0;
    // The byte at `address`; nothing when the address is not one of the port's registers
    // or the port cannot be read.
    virtual std::optional<quint8> readByte(int address) = 0;
    // False when the address is not a writable register of the port or the write failed.
    virtual bool writeByte(int address, quint8 value) = 0;
};

}  // namespace vc
