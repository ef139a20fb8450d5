#pragma once
// A parallel port through the kernel's parport device (/dev/parportN, the ppdev driver):
// the port is claimed for the station while the object lives, and its registers are read
// and written with the ppdev requests. Nothing else on the machine is touched. The device
// has no I/O address of its own here: its registers sit at 0 (data), 1 (status) and 2
// (control).
#include <QStringList>
#include <memory>

#include "platform/port_access.h"

namespace vc {

class ParportDevice : public PortAccess {
public:
    // Opens and claims `path`; null (and `error` set) when it cannot.
    static std::unique_ptr<ParportDevice> open(const QString &path, QString *error = nullptr);
    // The parport devices in `folder`, "parport0" first, in the order of their numbers.
    static QStringList devices(const QString &folder = QStringLiteral("/dev"));
    ~ParportDevice() override;

    int base() const override { return 0; }
    QString name() const override { return path_; }
    std::optional<quint8> readByte(int address) override;
    bool writeByte(int address, quint8 value) override;

private:
    ParportDevice(int fd, const QString &path) : fd_(fd), path_(path) {}

    const int fd_;
    const QString path_;
    // The driver sets the data direction by a request of its own, not by control bit 5.
    bool reverse_ = false;
};

}  // namespace vc
