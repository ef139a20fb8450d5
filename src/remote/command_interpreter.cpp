/*
 * Turns a remote command text into calls on a CommandStation and a reply text. runCommand cuts the
 * text at each ";" and logs each token unless it holds the code. It then trims and upper-cases the
 * token, and wordOf picks the first listed command word the token contains. chosen picks the
 * cameras written as "[n]". holdsCodeToken is a separate test that a caller applies first: it
 * compares only the first token with the code through sameSecret. statusText renders the station's
 * states as one line.
 */
#include "remote/command_interpreter.h"

#include <QStringList>

#include "core/log_grades.h"
#include "platform/secret_compare.h"
#include "remote/command_station.h"

namespace vc {

namespace {

// None marks a token with no command word; runCommand skips it and adds nothing to the reply.
enum class Word { Mail, RemoteView, FtpOn, FtpOff, CamArm, CamDisarm, RecStart, RecStop, SystemStatus, Report, None };

// In the order they are looked for: the first one a token contains decides.
const struct {
    const char *text;
    Word word;
} kWords[] = {{"MAIL", Word::Mail},           {"REMOTE_VIEW", Word::RemoteView}, {"FTP_ON", Word::FtpOn},
              {"FTP_OFF", Word::FtpOff},      {"CAM_ARM", Word::CamArm},         {"CAM_DISARM", Word::CamDisarm},
              {"REC_START", Word::RecStart},  {"REC_STOP", Word::RecStop},       {"SYSTEM_STATUS", Word::SystemStatus},
              {"REPORT", Word::Report}};

// A substring match in kWords order, so "SEND MAIL[3]" counts as Mail, and a token holding two
// words runs only the one listed first.
Word wordOf(const QString &token) {
    for (const auto &w : kWords)
        if (token.contains(QLatin1String(w.text))) return w.word;
    return Word::None;
}

// The brackets are part of the match, so for "REC_START[12]" chosen(token, 12) is true while
// chosen(token, 1) and chosen(token, 2) are false.
bool chosen(const QString &token, int n) { return token.contains(u'[' + QString::number(n) + u']'); }

// Spaces and control characters off both ends.
QString trimmed(const QString &token) {
    // Every code unit at or below U+0020 counts, so tab, CR, LF and NUL go too; characters above
    // it stay, whitespace or not.
    qsizetype begin = 0, end = token.size();
    while (begin < end && token[begin].unicode() <= 0x20) ++begin;
    while (end > begin && token[end - 1].unicode() <= 0x20) --end;
    return token.mid(begin, end - begin);
}

}  // namespace

// Returning false for an empty part means an empty code keeps no token out of the log, and an
// empty required sender admits no mail.
bool containsCode(const QString &text, const QString &part) { return !part.isEmpty() && text.contains(part); }

bool holdsCodeToken(const QString &text, const QString &code) {
    // Only the text before the first ";" is compared: for "1234;REPORT;" that is "1234", and the
    // code later in the text never counts.
    const qsizetype end = text.indexOf(u';');
    if (end < 0) return false;  // no token ends: the text holds no token at all
    // Both sides are trimmed the same way and turned into UTF-8 bytes before sameSecret sees them.
    return sameSecret(trimmed(text.left(end)).toUtf8(), trimmed(code).toUtf8());
}

// Each camera gives three digits in the order upload, recording, armed: upload off, recording and
// armed gives "[011]". Then each sensor gives one digit, and an LF ends the line.
QString statusText(const CommandStation &station) {
    auto digit = [](bool on) { return on ? u'1' : u'0'; };
    QString out = QStringLiteral("CAMERA");
    for (int n = 0; n < CommandStation::kCameras; ++n)
        out += u'[' + QString(digit(station.uploadOn(n))) + digit(station.recording(n)) + digit(station.armed(n)) + u']';
    out += QStringLiteral("SENSOR");
    for (int s = 0; s < CommandStation::kSensors; ++s) out += u'[' + QString(digit(station.sensorTriggered(s))) + u']';
    return out + u'\n';
}

QString runCommand(const QString &text, const QString &authCode, const QString &logPrefix, CommandStation &station) {
    QStringList tokens = text.split(u';');
    // split always yields at least one element, so this is safe; a text with no ";" at all, such
    // as "REPORT", runs nothing and ends as "INVALID COMMAND!".
    tokens.removeLast();  // what follows the last ";" is no token
    QString reply;
    for (const QString &raw : tokens) {
        // The raw token is logged before trimming, behind logPrefix; a token holding the code is
        // kept out.
        if (!containsCode(raw, authCode)) station.log(logPrefix + raw, grade::Plain);
        const QString token = trimmed(raw).toUpper();
        const Word word = wordOf(token);
        // The reply echoes the trimmed, upper-cased token, not the raw one.
        const QString ok = QStringLiteral("COMMAND OK: ") + token + u'\n';
        switch (word) {
        case Word::None:
            break;
        case Word::Mail:
            for (int n = 0; n < CommandStation::kCameras; ++n)
                if (chosen(token, n)) station.mailSnapshot(n);
            reply += ok;
            break;
        case Word::RemoteView:
            for (int n = 0; n < CommandStation::kCameras; ++n) {
                if (!station.connected(n)) continue;
                reply += QString::number(station.streamPort(n)) + u':' + station.title(n) + u';';
                station.switchStreamOn(n);
            }
            // Each connected camera has added "port:title;" and had its stream switched on; the
            // prefix is then put at the very start of reply.
            reply = QStringLiteral("REMOTE_VIEW;") + reply;
            break;
        case Word::FtpOn:
        case Word::FtpOff:
            for (int n = 0; n < CommandStation::kCameras; ++n)
                if (chosen(token, n) && station.uploadOn(n) == (word == Word::FtpOff)) station.toggleUpload(n);
            reply += ok;
            break;
        case Word::CamArm:
        case Word::CamDisarm:
            for (int n = 0; n < CommandStation::kCameras; ++n)
                if (chosen(token, n) && station.armed(n) == (word == Word::CamDisarm)) station.toggleArm(n);
            reply += ok;
            break;
        case Word::RecStart:
        case Word::RecStop:
            for (int n = 0; n < CommandStation::kCameras; ++n)
                if (chosen(token, n) && station.recording(n) == (word == Word::RecStop))
                    station.toggleRecording(n, QStringLiteral(" <REMOTE>"));
            reply += ok;
            break;
        case Word::SystemStatus:
            reply += statusText(station);
            break;
        case Word::Report:
            station.writeReport();
            reply += ok;
            break;
        }
    }
    // SYSTEM_STATUS always adds a line, so only texts whose tokens all lack a command word get
    // this answer.
    return reply.isEmpty() ? QStringLiteral("INVALID COMMAND!") : reply;
}

}  // namespace vc
