#pragma once
// A password typed at the terminal without showing it, or one line from a pipe.
#include <QString>
#include <optional>

namespace vc {

// Whether standard input is a terminal (a person typing) rather than a pipe or a file.
bool stdinIsTerminal();

// Prints `prompt` on stderr and reads one line from standard input; on a terminal the
// typing is not echoed. Without the line break at its end; nothing when input ended.
std::optional<QString> readSecretLine(const QString &prompt);

}  // namespace vc
