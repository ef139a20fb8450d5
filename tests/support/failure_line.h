#pragma once
// The log line of a failed transfer as the operator reads it: the language file's sentence
// with the server's address in it, then the code in brackets.
#include <QString>

namespace vc::testing {

inline QString failureLineText(QString sentence, const QString &address, const QString &code) {
    return sentence.replace(QLatin1String("%1"), address) + QStringLiteral(" (") + code + u')';
}

}  // namespace vc::testing
