#pragma once
// A simulator file for the parallel port (VIGILCORE_LPT_SIM) that a test rewrites to move
// the lines.
#include <QFile>
#include <QString>

namespace vc::testing {

inline bool writeSimulator(const QString &file, int status, int data) {
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    f.write(QStringLiteral("status=0x%1\r\ndata=%2\r\n").arg(status, 2, 16, QLatin1Char('0')).arg(data).toUtf8());
    return true;
}

inline QString readAll(const QString &file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return QString();
    return QString::fromUtf8(f.readAll());
}

}  // namespace vc::testing
