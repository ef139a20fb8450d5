/*
 * Splits a settings command line into words with POSIX-shell quoting and starts the first word as
 * a detached program. The rest of the words and the appended arguments are passed on as its
 * arguments.
 */
#include "platform/program_launcher.h"

#include <QProcess>

namespace vc {

std::optional<QStringList> splitCommandLine(const QString &line, QString *error) {
    enum class Quote { None, Single, Double };
    QStringList words;
    QString word;
    bool inWord = false;  // a word has begun, possibly empty (from "")
    Quote quote = Quote::None;
    // Reports the reason through error when one is given and ends the split with nothing.
    const auto fail = [&](const char *why) -> std::optional<QStringList> {
        if (error) *error = QString::fromLatin1(why);
        return std::nullopt;
    };
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        switch (quote) {
        case Quote::Single:
            // A backslash is kept as it stands inside single quotes.
            if (c == u'\'')
                quote = Quote::None;
            else
                word += c;
            break;
        case Quote::Double:
            if (c == u'"') {
                quote = Quote::None;
            } else if (c == u'\\' && i + 1 < line.size() &&
                       QStringView(u"\"\\$`").contains(line[i + 1])) {
                word += line[++i];
            } else {
                word += c;
            }
            break;
        case Quote::None:
            if (c == u' ' || c == u'\t' || c == u'\n' || c == u'\r') {
                // Runs of blanks yield no empty words; only a quote that opened a word, as in "",
                // can give one.
                if (inWord) words.append(word);
                word.clear();
                inWord = false;
                break;
            }
            // A quote also begins a word, which is what makes "" an empty word.
            inWord = true;
            if (c == u'\'') {
                quote = Quote::Single;
            } else if (c == u'"') {
                quote = Quote::Double;
            } else if (c == u'\\') {
                if (i + 1 >= line.size()) return fail("the command line ends with a backslash");
                word += line[++i];
            } else {
                word += c;
            }
            break;
        }
    }
    if (quote != Quote::None) return fail("a quote in the command line is not closed");
    if (inWord) words.append(word);
    return words;
}

LaunchResult launchDetached(const QString &commandLine, const QStringList &appended) {
    LaunchResult r;
    const std::optional<QStringList> words = splitCommandLine(commandLine, &r.error);
    if (!words) return r;
    // A line such as "" parses into one empty word, which cannot name a program.
    if (words->isEmpty() || words->first().isEmpty()) {
        r.error = QStringLiteral("no program in the command line");
        return r;
    }
    QProcess process;
    process.setProgram(words->first());
    // Each appended string stays one argument, spaces and quotes included, since it never goes
    // through the splitter.
    process.setArguments(words->mid(1) + appended);
    process.setStandardInputFile(QProcess::nullDevice());
    // startDetached fills pid only when the start succeeds.
    r.started = process.startDetached(&r.pid);
    if (!r.started)
        r.error = QStringLiteral("cannot start ") + words->first() + QStringLiteral(": ") +
                  process.errorString();
    return r;
}

}  // namespace vc
