#pragma once
// The remote command language, shared by the mail and TCP paths. A command text is a run of
// tokens, each ended by ";" (text after the last ";" is ignored). Every token that does not
// hold the authentication code is logged; the first command word the token contains (upper
// case, spaces trimmed) is carried out for the cameras named in it as "[n]", and its reply
// appended. An empty reply becomes "INVALID COMMAND!".
//
// Whether the text may command at all (its first token is the code: holdsCodeToken) is the
// caller's test: runCommand only keeps the code out of the log.
#include <QString>

namespace vc {

class CommandStation;

// logPrefix: the text in front of each logged token ("log_ext_cmd"). An empty authCode
// is contained in no token, so every token is logged.
QString runCommand(const QString &text, const QString &authCode, const QString &logPrefix, CommandStation &station);

// "CAMERA" + [FRA] per camera + "SENSOR" + [S] per sensor + LF.
QString statusText(const CommandStation &station);

// True when `text` holds `part` as a case-sensitive substring; an empty part is held by
// nothing. For filters and for keeping the code out of the log, never to let a text in.
bool containsCode(const QString &text, const QString &part);

// The code is a password: a text may command only when its first token (the text before
// its first ";", spaces and control characters trimmed off both ends) is the whole code,
// compared in constant time (the code's own ends trimmed alike). The code somewhere else, or inside a longer token, is no code:
// one text is one guess. An empty code is held by no text.
bool holdsCodeToken(const QString &text, const QString &code);

}  // namespace vc
