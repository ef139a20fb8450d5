#pragma once
// Thousands of idle connections against a server under test, from a process of their own.
#include <QDir>
#include <QProcess>
#include <QStringList>

namespace vc::testing {

// Opens `count` connections from 127.0.0.2 without sending a byte, reports how many were
// opened and, after holding them, how many the server closed. (A connection the client
// believes open may never have left the kernel's queue, so what the station holds is
// measured on its own side.)
inline const char *kIdleFlooder = R"(
import errno, resource, socket, sys, time
port, count, hold = int(sys.argv[1]), int(sys.argv[2]), float(sys.argv[3])
soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
resource.setrlimit(resource.RLIMIT_NOFILE, (min(hard, count + 200), hard))
socks = []
for i in range(count):
    s = socket.socket()
    s.setblocking(False)
    s.bind(("127.0.0.2", 0))
    try:
        s.connect(("127.0.0.1", port))
    except BlockingIOError:
        pass
    socks.append(s)
print("opened", len(socks), flush=True)
time.sleep(hold)
closed = kept = pending = 0
for s in socks:
    try:
        if s.recv(1) == b"":
            closed += 1
    except BlockingIOError:
        kept += 1
    except ConnectionResetError:
        closed += 1
    except OSError:
        pending += 1
print("closed", closed, "kept", kept, "pending", pending, flush=True)
)";

// The descriptors this process holds now.
inline int openDescriptors() { return int(QDir("/proc/self/fd").entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot).size()); }

// Starts the flood against `port` in `process`: `count` connections held `holdSeconds`.
// Its first line says how many it opened, the second, after the hold, how many were closed.
inline void startIdleFlood(QProcess &process, int port, int count, int holdSeconds) {
    process.start(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromLatin1(kIdleFlooder), QString::number(port),
                                              QString::number(count), QString::number(holdSeconds)});
}

}  // namespace vc::testing
