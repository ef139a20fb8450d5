/*
 * Reads one secret line from standard input, with terminal echo turned off during the read and the
 * saved settings put back afterwards.
 */
#include "platform/terminal_password.h"

#include <cstdio>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace vc {

bool stdinIsTerminal() {
    return ::isatty(STDIN_FILENO) == 1;
}

std::optional<QString> readSecretLine(const QString &prompt) {
    std::fprintf(stderr, "%s", prompt.toLocal8Bit().constData());
    std::fflush(stderr);
    const bool terminal = stdinIsTerminal();
    termios saved{};
    if (terminal && ::tcgetattr(STDIN_FILENO, &saved) == 0) {
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        quiet.c_lflag |= ECHONL;  // the Enter still moves to the next line
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    std::string line;
    // Stays true only when input ends before any character, so a bare Enter gives an empty string
    // rather than nothing.
    bool ended = true;
    for (int c; (c = std::fgetc(stdin)) != EOF;) {
        ended = false;
        if (c == '\n') break;
        line.push_back(char(c));
    }
    if (terminal) ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    if (ended && line.empty()) return std::nullopt;
    // Drops the carriage return of a CRLF line end.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return QString::fromLocal8Bit(line.data(), qsizetype(line.size()));
}

}  // namespace vc
