#pragma once
// Starting an operator's external program from a command line in the settings. The line is
// split into the program and its arguments the way a POSIX shell quotes words, and the
// program is started detached and directly, never through a shell: no character in a
// setting or a file name can run a second command, redirect output or expand anything.
#include <QString>
#include <QStringList>
#include <optional>

namespace vc {

// Splits a command line into words:
//   - blanks (space, tab, line breaks) separate words;
//   - '...' keeps everything inside as it stands;
//   - "..." keeps everything inside except that \" \\ \$ \` stand for the second character;
//   - outside quotes, a backslash takes the next character as it stands ("a\ b" is one word);
//   - quoted parts join the text next to them ("a"'b'c is abc); "" is an empty word.
// ; | & < > $ ` * and the like are ordinary characters. An unclosed quote or a backslash
// at the end gives nothing, with `error` set. A blank line gives an empty list.
std::optional<QStringList> splitCommandLine(const QString &line, QString *error = nullptr);

struct LaunchResult {
    bool started = false;
    qint64 pid = 0;
    QString error;  // why nothing was started
};

// Splits `commandLine`, appends `appended` as further arguments, each one word whatever it
// holds, and starts the program detached with its input from /dev/null. Does not wait for
// it; the program lives on after the station.
LaunchResult launchDetached(const QString &commandLine, const QStringList &appended = {});

}  // namespace vc
