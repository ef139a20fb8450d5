#pragma once
// A server's replies arrive in pieces: the complete lines among what has arrived so far,
// each trimmed, empty ones left out. What follows the last line break waits in `partial`
// for the next piece.
#include <QByteArray>
#include <QStringList>

namespace vc {

QStringList takeReplyLines(QByteArray &partial);

}  // namespace vc
