#pragma once
// Names of the capture threads, as `top -H` and debuggers show them. Every thread the
// capture engine starts is listed here:
//   "camNN:capture"  one per connected camera: read, decode, motion, overlay, record, publish
//                    (the sinks of its FrameFeed run here too: tile picture, live stream JPEG)
//   "camNN:audio"    one per camera capturing sound from ALSA or PulseAudio: blocking reads
//   "camNN:main"     one per camera with a sub-stream: reads its main stream's packets for
//                    the recording (PacketReader), while "camNN:capture" reads the sub-stream
//   "camNN:lookup"   a network camera's name lookup (see HostLookup), gone when it answers
//   "devices:scan"   the DeviceCatalogue's scan of V4L2 nodes, sound sources and sources.lst
// ("Preview" controls use "preview:capture" and "preview:audio"). The live stream's socket
// thread is a QThread named "<camera>:stream" ("V3:stream"), see camera/stream.
#include <QString>
#include <thread>

namespace vc {

// "cam03:capture" for the control "V3", "preview:capture" for "Preview".
QString captureThreadName(const QString &controlName, const char *role);
// The control a thread works for, from its name: "V3" for "cam03:capture", "cam03:audio" and
// "V3:stream", "Preview" for "preview:capture"; empty for any other thread.
QString controlNameOfThread(const QString &threadName);
void nameThread(std::jthread &thread, const QString &name);  // at most 15 characters are kept

}  // namespace vc
