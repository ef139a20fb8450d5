/*
 * Drives a parallel port through the ppdev driver. open claims the port and hands over the
 * descriptor, which the object owns until its destructor releases the claim. Register reads and
 * writes map the three lpt addresses onto ppdev requests, and the data direction is tracked by the
 * object itself.
 */
#include "platform/parport_device.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vc {

std::unique_ptr<ParportDevice> ParportDevice::open(const QString &path, QString *error) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        if (error) *error = path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
        return nullptr;
    }
    // Without the claim the register requests cannot be used; the descriptor is closed so a failed
    // open leaks nothing.
    if (::ioctl(fd, PPCLAIM) != 0) {
        if (error) *error = path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<ParportDevice>(new ParportDevice(fd, path));
}

QStringList ParportDevice::devices(const QString &folder) {
    static const QRegularExpression number(QStringLiteral("^parport(\\d+)$"));
    QList<std::pair<int, QString>> found;
    // Device files are listed only under QDir::System.
    for (const QString &entry : QDir(folder).entryList(QDir::System)) {
        const QRegularExpressionMatch m = number.match(entry);
        const QString path = QDir(folder).filePath(entry);
        struct stat info {};
        // Only a character device can be a port; a file of that name is not.
        if (m.hasMatch() && ::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISCHR(info.st_mode))
            found.append({m.captured(1).toInt(), path});
    }
    // Pairs sort by their number first, so parport10 comes after parport2, not after parport1.
    std::sort(found.begin(), found.end());
    QStringList out;
    for (const auto &f : found) out.append(f.second);
    return out;
}

ParportDevice::~ParportDevice() {
    ::ioctl(fd_, PPRELEASE);
    ::close(fd_);
}

std::optional<quint8> ParportDevice::readByte(int address) {
    unsigned char value = 0;
    int request = 0;
    switch (address) {
    case lpt::Data: request = PPRDATA; break;
    case lpt::Status: request = PPRSTATUS; break;
    case lpt::Control: request = PPRCONTROL; break;
    default: return std::nullopt;
    }
    if (::ioctl(fd_, request, &value) != 0) return std::nullopt;
    // The driver keeps the direction apart from the control byte, so bit 5 is put back from
    // reverse_ and a reader sees what was written.
    if (address == lpt::Control && reverse_) value |= lpt::kInputMode;
    return quint8(value);
}

bool ParportDevice::writeByte(int address, quint8 value) {
    unsigned char byte = value;
    if (address == lpt::Data) return ::ioctl(fd_, PPWDATA, &byte) == 0;
    if (address != lpt::Control) return false;  // the status register is read-only
    // Bit 5 becomes a PPDATADIR request and is cleared from the byte written: 0x24 sets reverse
    // and writes 0x04. reverse_ changes only once the direction request succeeds.
    const bool reverse = value & lpt::kInputMode;
    int direction = reverse ? 1 : 0;
    if (::ioctl(fd_, PPDATADIR, &direction) != 0) return false;
    reverse_ = reverse;
    byte = value & ~lpt::kInputMode;
    return ::ioctl(fd_, PPWCONTROL, &byte) == 0;
}

}  // namespace vc
