#pragma once
// The texts the station writes to a GSM modem and the reading of its answer to the probe.
// Pure functions: no port, no timing.
#include <QByteArray>
#include <QString>

namespace vc::at {

// Asks the modem for its manufacturer; CR is the only terminator.
QByteArray probeCommand();
// Switches the modem to text mode.
QByteArray textModeCommand();
// `AT+CMGS="<number>"` + CR. A double quote in the number is doubled, so the number stays
// one quoted string however the modem pairs its quotes, and control characters are left
// out: a CR would end the command line and let the rest run as a command of its own.
QByteArray sendCommand(const QString &number);
// The message text + Ctrl-Z + CR. Ctrl-Z and ESC inside the text are left out: either one
// would end the message early and hand the rest of the text to the modem as commands.
QByteArray messageBody(const QString &text);
// The closing "AT" the test message ends with.
QByteArray attentionCommand();

struct ProbeReply {
    bool present = false;
    QString manufacturer;  // empty unless present
};
// A modem is present when the reply holds the echoed probe and no "ERROR"/"error". The
// name follows the echo and its line break (the first 10 characters) up to the next CR.
// A modem with echo off therefore never counts as present.
ProbeReply readProbeReply(const QByteArray &reply);

}  // namespace vc::at
