#pragma once

#include <QHostAddress>
#include <QTcpServer>
#include <random>

namespace vc::testing {

// A TCP port that is free on every address right now, for a server under test that must be
// told its port before it binds. The port is drawn below the kernel's ephemeral range: a port
// from that range (what listening on port 0 hands out) can be taken as the source port of an
// outgoing connection of a test running in parallel between this probe and the server's bind.
inline quint16 freeTcpPort() {
    static std::mt19937 rng{std::random_device{}()};
    std::uniform_int_distribution<int> pick(20000, 32000);
    for (int attempt = 0; attempt < 500; ++attempt) {
        const auto port = static_cast<quint16>(pick(rng));
        QTcpServer probe;
        if (probe.listen(QHostAddress::Any, port)) return port;
    }
    return 0;
}

}  // namespace vc::testing
