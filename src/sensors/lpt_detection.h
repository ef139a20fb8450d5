#pragma once
// Finding the parallel port the sensors are wired to, and reading its lines.
//
// Where the station looks, first match wins:
//   1. VIGILCORE_LPT_SIM names a simulator file: that simulated port, nothing else.
//   2. An address the operator named (VIGILCORE_LPT_ADDRESS, else the setting
//      `E_lpt_address`): raw port I/O at that address only.
//   3. Otherwise the kernel's parport devices, /dev/parport0 first.
// No address is ever probed: a station running as root would write to whatever device
// happens to sit at a guessed address. A candidate is the port when writing 0 to its control
// and data registers reads 0 back from the data register; it is then left in input mode.
#include <QString>
#include <QStringList>
#include <memory>

#include "platform/port_access.h"

namespace vc {

struct LptSources {
    QString simulatorFile;
    QString address;
    QString deviceFolder = QStringLiteral("/dev");

    // The environment's choices, with `settingAddress` (`E_lpt_address`) when the
    // environment names no address.
    static LptSources fromEnvironment(const QString &settingAddress);
};

// `detectParallelPort`: the port found, or null. `notes` collects why candidates were refused.
std::unique_ptr<PortAccess> detectParallelPort(const LptSources &sources, QStringList *notes = nullptr);

// The write-0-read-0 test of a candidate; on success the data lines are switched to input.
bool passesLoopTest(PortAccess &port);

// `readPin`: switches the data lines to input (0xFF to the control register), reads the
// byte at `address` and gives bit `bit` of it (0 or 1), or -1 when the port cannot be read.
int readPin(PortAccess &port, int address, int bit);
// The same read for all eight bits at once; nothing when the port cannot be read.
std::optional<quint8> readPort(PortAccess &port, int address);

}  // namespace vc
