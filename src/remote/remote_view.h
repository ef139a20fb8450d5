#pragma once
// The live streams a remote viewer opens with REMOTE_VIEW: each camera's stream gets a free
// port counted up from 10000, the authentication code as its password, quality 100 and the
// listen address `E_remote_bind`, and is switched off until a REMOTE_VIEW switches it on.
// Without a code no stream may serve: they all stay off and the log says so.
#include <QString>
#include <functional>

namespace vc {

class CameraSlots;

// The first port from `from` on that can be listened on at `bindAddress`, 0 when none.
quint16 firstFreePort(quint16 from, const QString &bindAddress);

// Returns false (and leaves every stream off without a password) when `authCode` is empty.
bool prepareRemoteView(CameraSlots &cameras, const QString &authCode, const QString &bindAddress);

}  // namespace vc
