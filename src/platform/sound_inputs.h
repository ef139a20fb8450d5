#pragma once
// The machine's sound inputs (microphones, line-ins) as the capture engine opens them: ALSA's
// capture devices from its device hints and the desktop sound server's sources. Waits on the
// sound server, so for a worker thread.
#include <QList>
#include <QString>
#include <chrono>

namespace vc {

struct SoundInput {
    QString name;    // what the user reads: the description, else the device name
    QString device;  // what the sound system opens ("hw:CARD=PCH,DEV=0", a server source name)
    QString system;  // "alsa" or "pulse"
};

// ALSA's inputs first, then the sound server's. A server that does not answer within
// serverWait is left out; none running costs nothing (it is never started for the list).
QList<SoundInput> listSoundInputs(std::chrono::milliseconds serverWait);

}  // namespace vc
