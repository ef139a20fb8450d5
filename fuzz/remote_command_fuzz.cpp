// Remote command texts, as they come by mail or over the command port, carried out against
// a station of plain states. The code never reaches the log.
#include "../tests/remote/fake_station.h"
#include "fuzz_input.h"
#include "remote/command_interpreter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const QString code = QStringLiteral("4711");
    vc::testing::FakeStation station;
    const QString text = QString::fromUtf8(vc::fuzz::bytesOf(data, size));
    const QString reply = vc::ProcCmd(text, code, QStringLiteral("cmd: "), station);
    vc::fuzz::require(!reply.isEmpty(), "a command text got no reply");
    for (const QString &line : station.logged)
        vc::fuzz::require(!line.contains(code), "the code reached the log");
    (void)vc::statusText(station);
    return 0;
}
