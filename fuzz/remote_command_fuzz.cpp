// Remote command texts, as they come by mail or over the command port: whether they hold the
// code, and what they do carried out against a station of plain states. Only a text whose
// first token is the code may command, and the code never reaches the log.
#include "../tests/remote/fake_station.h"
#include "fuzz_input.h"
#include "remote/command_interpreter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const QString code = QStringLiteral("4711");
    vc::testing::FakeStation station;
    const QString text = QString::fromUtf8(vc::fuzz::bytesOf(data, size));
    if (vc::holdsCodeToken(text, code)) {
        // Spaces and control characters around a token are no part of it.
        QString first = text.left(text.indexOf(u';'));
        while (!first.isEmpty() && first.front().unicode() <= 0x20) first.remove(0, 1);
        while (!first.isEmpty() && first.back().unicode() <= 0x20) first.chop(1);
        vc::fuzz::require(first == code, "a text commands whose first token is not the code");
    }
    const QString reply = vc::runCommand(text, code, QStringLiteral("cmd: "), station);
    vc::fuzz::require(!reply.isEmpty(), "a command text got no reply");
    for (const QString &line : station.logged)
        vc::fuzz::require(!line.contains(code), "the code reached the log");
    (void)vc::statusText(station);
    return 0;
}
