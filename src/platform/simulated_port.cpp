/*
 * Serves the three port registers from a text file and writes the output registers to its ".out"
 * companion. Status, and data while the lines are inputs, are looked up afresh in the file by key.
 * Control and the last written data byte live in memory. After each write both are saved together,
 * and only when their text has changed.
 */
#include "platform/simulated_port.h"

#include <QFile>

#include "platform/whole_file.h"

namespace vc {
namespace {

// Takes decimal or "0x"/"0X" hexadecimal: "0x80" gives 128, while "256" and "abc" give nothing.
std::optional<quint8> parseByte(const QString &text) {
    const QString t = text.trimmed();
    bool ok = false;
    const bool hex = t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive);
    const uint v = hex ? t.mid(2).toUInt(&ok, 16) : t.toUInt(&ok, 10);
    if (!ok || v > 0xFF) return std::nullopt;
    return quint8(v);
}

}  // namespace

SimulatedPort::SimulatedPort(const QString &file) : file_(file) {}

std::optional<quint8> SimulatedPort::fileValue(const QString &key) const {
    QFile f(file_);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    // A few lines at most; anything longer is not a port description.
    const QString text = QString::fromUtf8(f.read(4096));
    for (QString line : text.split(u'\n')) {
        line = line.trimmed();
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0 || line.left(eq).trimmed().compare(key, Qt::CaseInsensitive) != 0) continue;
        return parseByte(line.mid(eq + 1));
    }
    // No line with this key reads as 0, while a key with a bad value or an unreadable file gives
    // nothing.
    return quint8(0);
}

std::optional<quint8> SimulatedPort::readByte(int address) {
    switch (address - kBase) {
    case lpt::Data:
        // With the data lines as outputs after a write, the port reads back its own latch, though
        // only while the file exists.
        if (!(control_ & lpt::kInputMode) && dataWritten_) {
            if (!QFile::exists(file_)) return std::nullopt;
            return *dataWritten_;
        }
        return fileValue(QStringLiteral("data"));
    case lpt::Status: return fileValue(QStringLiteral("status"));
    case lpt::Control:
        if (!QFile::exists(file_)) return std::nullopt;
        return control_;
    default: return std::nullopt;
    }
}

bool SimulatedPort::writeByte(int address, quint8 value) {
    if (!QFile::exists(file_)) return false;  // no simulated port: nothing is written
    switch (address - kBase) {
    case lpt::Data: dataWritten_ = value; break;
    case lpt::Control: control_ = value; break;
    default: return false;  // the status register is read-only
    }
    return saveWritten();
}

bool SimulatedPort::saveWritten() {
    QByteArray text;
    if (dataWritten_) text += "data=" + QByteArray::number(*dataWritten_) + "\r\n";
    text += "control=" + QByteArray::number(control_) + "\r\n";
    // The poll writes the same control byte twice a second: only a change is saved.
    if (text == saved_ && QFile::exists(writtenFile())) return true;
    // saved_ changes only after a successful write, so a failed save is tried again at the next
    // write.
    if (!writeWholeFile(writtenFile(), text)) return false;
    saved_ = text;
    return true;
}

}  // namespace vc
