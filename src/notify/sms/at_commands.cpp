/*
 * Builds the bytes written to a GSM modem and reads its answer to the probe; every command ends
 * with CR and all text goes out as Latin-1.
 */
#include "notify/sms/at_commands.h"

namespace vc::at {

namespace {
constexpr char kCtrlZ = 0x1A;
constexpr char kEsc = 0x1B;

// Modem texts are single bytes; characters outside Latin-1 become "?".
QByteArray lineBytes(const QString &text) { return text.toLatin1(); }
}  // namespace

QByteArray probeCommand() { return QByteArrayLiteral("AT+CGMI\r"); }

QByteArray textModeCommand() { return QByteArrayLiteral("AT+CMGF=1\r"); }

QByteArray attentionCommand() { return QByteArrayLiteral("AT\r"); }

QByteArray sendCommand(const QString &number) {
    QByteArray quoted;
    for (const char c : lineBytes(number)) {
        const auto u = static_cast<unsigned char>(c);
        // Example: the number 1"2 goes out as 1""2, and a tab or CR in it is dropped.
        if (u < 0x20 || u == 0x7F) continue;
        if (c == '"') quoted.append('"');
        quoted.append(c);
    }
    return QByteArrayLiteral("AT+CMGS=\"") + quoted + QByteArrayLiteral("\"\r");
}

QByteArray messageBody(const QString &text) {
    QByteArray body = lineBytes(text);
    body.removeIf([](char c) { return c == kCtrlZ || c == kEsc; });
    body.append(kCtrlZ);
    body.append('\r');
    return body;
}

ProbeReply readProbeReply(const QByteArray &reply) {
    ProbeReply r;
    if (!reply.contains(probeCommand()) || reply.contains("ERROR") || reply.contains("error"))
        return r;
    r.present = true;
    // Counts from the reply's first byte: skips the echoed probe and the two line-break bytes
    // after it.
    const QByteArray rest = reply.mid(probeCommand().size() + 2);
    const qsizetype cr = rest.indexOf('\r');
    r.manufacturer = QString::fromLatin1(cr < 0 ? rest : rest.left(cr));
    return r;
}

}  // namespace vc::at
