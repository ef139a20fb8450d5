/*
 * Tests splitCommandLine, which cuts a configured command line into words using quotes and
 * backslashes alone. It also tests launchDetached, which starts the first word as a program with
 * the remaining words and any extra arguments after them. The cases show that shell syntax such as
 * ;, $(), backquotes, $HOME, * and pipes stays literal text inside words. Unclosed quotes and a
 * trailing backslash are refused with a message. The launch test runs a real script that writes
 * its argv to a file, which shows that each word arrives as one argument.
 */
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "notify/print_qt.h"
#include "platform/program_launcher.h"

namespace vc {
namespace {

TEST(CommandLineSplit, QuotesBindWordsAndNothingIsInterpreted) {
    struct Case {
        QString line;
        QStringList words;
    } cases[] = {
        {"/usr/bin/prog a b", {"/usr/bin/prog", "a", "b"}},
        {"  prog\t a  \n", {"prog", "a"}},
        {"\"/opt/My App/run\" \"two words\" x", {"/opt/My App/run", "two words", "x"}},
        {"prog 'a \"b\" c' \"say \\\"hi\\\"\"", {"prog", "a \"b\" c", "say \"hi\""}},
        {"prog \"a\"'b'c ''", {"prog", "abc", ""}},
        {"prog a\\ b \\'x", {"prog", "a b", "'x"}},
        {"prog \"C:\\Cam\\n\" 'C:\\Cam'", {"prog", "C:\\Cam\\n", "C:\\Cam"}},
        {"prog \"; rm -rf /tmp/x\"", {"prog", "; rm -rf /tmp/x"}},
        {"prog; rm -rf /tmp/x", {"prog;", "rm", "-rf", "/tmp/x"}},
        {"prog $(touch p) `id` $HOME * a|b>c&", {"prog", "$(touch", "p)", "`id`", "$HOME", "*",
                                                 "a|b>c&"}},
        {"", {}},
        {"   ", {}},
    };
    // As the cases show, single quotes keep everything literal. Double quotes let a backslash
    // escape a quote but keep other backslashes ("C:\Cam\n" stays as typed). Quoted and bare parts
    // that touch join into one word ("a"'b'c gives abc), and '' gives an empty word.
    for (const Case &c : cases) {
        QString error;
        const auto words = splitCommandLine(c.line, &error);
        ASSERT_TRUE(words.has_value()) << c.line.toStdString() << ": " << error.toStdString();
        EXPECT_EQ(*words, c.words) << c.line.toStdString();
    }
}

TEST(CommandLineSplit, UnclosedQuoteOrTrailingBackslashIsRefused) {
    // The last line is refused because its closing quote is escaped, so the double quote stays
    // open.
    for (const QString &line : {QStringLiteral("prog \"open"), QStringLiteral("prog 'open"),
                               QStringLiteral("prog a\\"), QStringLiteral("prog \"a\\\"")}) {
        QString error;
        EXPECT_FALSE(splitCommandLine(line, &error).has_value()) << line.toStdString();
        EXPECT_FALSE(error.isEmpty());
    }
}

TEST(ProgramLauncher, RunsDetachedWithEveryArgumentIntact) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString dir = tmp.filePath(QStringLiteral("with space"));
    ASSERT_TRUE(QDir().mkpath(dir));
    const QString script = dir + QStringLiteral("/arg dump.sh");
    const QString out = dir + QStringLiteral("/argv.txt");
    {
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Written elsewhere first and then renamed, so the test never reads half a file.
        f.write("#!/bin/sh\nout=\"$(dirname \"$0\")/argv.txt\"\n"
                "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$out.part\"\n"
                "mv \"$out.part\" \"$out\"\n");
    }
    // Owner read and execute are enough for the script to be run directly through its #! line.
    QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const QString pwned = dir + QStringLiteral("/pwned");
    const QString line = QStringLiteral("\"%1\" \"; touch %2\" '$(touch %2)' `id` a\\ b")
                             .arg(script, pwned);

    // The two extra arguments follow the split words unchanged.
    const LaunchResult r =
        launchDetached(line, {QStringLiteral("3"), QStringLiteral("V3_051116_142530.jpg")});
    ASSERT_TRUE(r.started) << r.error.toStdString();
    EXPECT_GT(r.pid, 0);

    // Since the process is detached, the test polls for up to 5 s for argv.txt, which the script
    // moves into place only once it is complete.
    QDeadlineTimer deadline(5000);
    while (!QFile::exists(out) && !deadline.hasExpired()) QTest::qWait(10);
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList argv = QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    EXPECT_EQ(argv, (QStringList{"; touch " + pwned, "$(touch " + pwned + ")", "`id`", "a b",
                                 "3", "V3_051116_142530.jpg"}));
    // The marker file would exist only if some word had been run as shell code.
    EXPECT_FALSE(QFile::exists(pwned));
}

TEST(ProgramLauncher, ReportsWhatCannotStart) {
    QTemporaryDir tmp;
    const QString missing = tmp.filePath(QStringLiteral("no-such-program")) + QStringLiteral(" a");
    for (const QString &line :
         {QString(), QStringLiteral("\"\" arg"), QStringLiteral("prog \"open"), missing}) {
        const LaunchResult r = launchDetached(line);
        EXPECT_FALSE(r.started) << line.toStdString();
        EXPECT_FALSE(r.error.isEmpty()) << line.toStdString();
    }
}

}  // namespace
}  // namespace vc
