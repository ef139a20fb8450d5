#pragma once
// A parallel port simulated by a file, for tests, demonstrations and stations without a
// port (VIGILCORE_LPT_SIM names the file). The file holds "name=value" lines:
//   status=0x80     the status register (bit 7: the master control pin)
//   data=0x05       the sensor lines
// Values are decimal or 0x-prefixed hexadecimal; a missing one reads as 0. The file is read
// again at every read, so whoever edits it trips and releases sensors. What the station
// writes goes to the file of the same name with ".out" added ("data=" and "control=" lines,
// decimal). While control bit 5 is clear the data lines are outputs: a data read gives the
// byte written last, as a real port reads back its own latch. While the file is missing
// there is no port: reads fail and nothing is written.
#include <memory>

#include "platform/port_access.h"

namespace vc {

class SimulatedPort : public PortAccess {
public:
    static constexpr int kBase = 0x378;

    explicit SimulatedPort(const QString &file);

    int base() const override { return kBase; }
    QString name() const override { return file_; }
    std::optional<quint8> readByte(int address) override;
    bool writeByte(int address, quint8 value) override;

    QString writtenFile() const { return file_ + QStringLiteral(".out"); }

private:
    std::optional<quint8> fileValue(const QString &key) const;
    bool saveWritten();

    const QString file_;
    std::optional<quint8> dataWritten_;
    quint8 control_ = 0;
    QByteArray saved_;
};

}  // namespace vc
