/*
 * Checks how InterfaceTexts loads a language file of name=value lines. It decodes the file as
 * UTF-8 or else Latin-1, looks keys up in any letter case, and fills every key the file lacks from
 * the built-in English list. It also covers listing and switching a folder's language files and
 * seeding that folder with its language files. Each test writes its files into its own
 * QTemporaryDir.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include "settings/interface_texts.h"

using vc::InterfaceTexts;

namespace {

// Opening with WriteOnly truncates, so each call replaces the whole file, and tests can rewrite
// the same path between loads.
void writeFile(const QString &path, const QByteArray &data) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// The keys the file itself holds (a load adds the ones it lacks from English).
QSet<QString> keysOf(const QString &path) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    vc::ValueList file;
    file.setText(QString::fromUtf8(f.readAll()));
    QSet<QString> keys;
    for (const QString &line : file.lines()) keys.insert(vc::ValueList::nameOf(line));
    return keys;
}

}  // namespace

TEST(InterfaceTexts, ReadsUtf8Latin1AndEveryLineEnd) {
    QTemporaryDir dir;
    const QString path = dir.filePath("x.lan");
    // One file holds three line ends (CR LF, a lone LF and a lone CR), the UTF-8 pair C3 BC for ü,
    // and a second log_a line that must lose to the first; the lookup below with sb_SAVE shows
    // that names match in any letter case.
    writeFile(path, "SB_save=Speichern \xC3\xBC\r\nlog_a= x \nlog_b=y\rlog_a=second\r\n");
    InterfaceTexts t;
    ASSERT_TRUE(t.load(path));
    EXPECT_EQ(t.msg("sb_SAVE"), QStringLiteral("Speichern ü"));
    EXPECT_EQ(t.msg("log_a"), QStringLiteral(" x "));  // spacing kept, first entry counts
    EXPECT_EQ(t.msg("log_b"), QStringLiteral("y"));

    // Byte DF alone is not valid UTF-8, so the load must fall back to Latin-1, where it is ß; the
    // literal is split so that the hex escape does not take in the following e.
    writeFile(path, "SB_save=Schlie\xDF" "en\r\n");  // Latin-1, not valid UTF-8
    ASSERT_TRUE(t.load(path));
    EXPECT_EQ(t.msg("SB_save"), QStringLiteral("Schließen"));

    // A failed load keeps none of the previous file's texts: the German text read just before
    // gives way to the built-in English one.
    EXPECT_FALSE(t.load(dir.filePath("missing.lan")));
    EXPECT_EQ(t.msg("SB_save"), InterfaceTexts::builtInEnglish().value("SB_save")) << "English, not nothing";
    EXPECT_FALSE(t.msg("SB_save").isEmpty());
}

// A file that is garbage or lacks texts: told (the file's problem, or which keys), and
// every missing text falls back to the built-in English one; the file's own texts stay.
TEST(InterfaceTexts, GarbageOrMissingTextsFallBackToEnglish) {
    const vc::ValueList &english = InterfaceTexts::builtInEnglish();
    ASSERT_GE(english.count(), 500);
    QByteArray german;
    {
        QFile f(QStringLiteral(VIGILCORE_SOURCE_DIR "/lang/Deutsch.lan"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        german = f.readAll();
    }
    // The search includes the newline before each name, so only a whole name at a line start
    // matches; this also means neither key may sit on the file's first line.
    QByteArray withoutTwo = german;
    for (const char *key : {"log_sys_up=", "msg_login_fail="}) {
        // indexOf returns -1 when the name is absent, which makes at 0, and the assertion below
        // catches that.
        const qsizetype at = withoutTwo.indexOf(QByteArray("\n") + key) + 1;
        ASSERT_GT(at, 0) << key;
        // Removes everything from the name up to and including the newline that ends its line.
        withoutTwo.remove(at, withoutTwo.indexOf('\n', at) - at + 1);
    }
    const struct {
        const char *name;
        QByteArray bytes;
        bool readable;
        const char *problem;
        int ownTexts;  // texts of the file kept
    } cases[] = {
        {"complete", german, true, "", -1},
        {"two texts missing", withoutTwo, true, "2 texts missing: ", -1},
        {"random bytes", QByteArray("\x00\x9f\x13garbage\x01\x02", 13), false, "binary data", 0},
        {"no text lines", "just some words\r\nand more\r\n", false, "name=value", 0},
        {"empty", "", false, "name=value", 0},
        {"larger than any language file", QByteArray(2 * 1024 * 1024, 'a'), false, "larger than", 0},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath("default.lan");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(path, c.bytes);
        InterfaceTexts t;
        EXPECT_EQ(t.load(path), c.readable);
        // contains() of an empty string is always true, so the next check pins that a complete
        // file reports no problem at all and that every other case reports one.
        EXPECT_TRUE(t.loadProblem().contains(QLatin1String(c.problem))) << t.loadProblem().toStdString();
        EXPECT_EQ(t.loadProblem().isEmpty(), QByteArray(c.problem).isEmpty());
        // Whether or not the load succeeded, every built-in English key is present afterwards.
        for (const QString &line : english.lines()) {
            const QString key = vc::ValueList::nameOf(line);
            ASSERT_TRUE(t.values.contains(key)) << key.toStdString();
        }
        if (c.ownTexts == 0) EXPECT_EQ(t.msg("log_sys_up"), english.value("log_sys_up"));
    }
    writeFile(path, withoutTwo);
    InterfaceTexts t;
    ASSERT_TRUE(t.load(path));
    // The missing keys come in the order the English list holds them, and the problem text joins
    // them with commas after the count.
    EXPECT_EQ(t.missingKeys(), (QStringList{"log_sys_up", "msg_login_fail"}));
    EXPECT_EQ(t.loadProblem(), "2 texts missing: log_sys_up, msg_login_fail");
    EXPECT_EQ(t.msg("log_sys_up"), english.value("log_sys_up"));
    EXPECT_EQ(t.msg("msg_sys_prof_err"), QString::fromUtf8("Die Systemeinstellungen (system.dat) konnten nicht gelesen werden."))
        << "the file's own texts stay";
}

TEST(InterfaceTexts, LanguageChoiceAndSwitch) {
    QTemporaryDir dir;
    // DEFAULT.LAN is the active file rather than a choice, and notes.txt lacks the .lan ending, so
    // only two names are offered; the list is sorted because its order is not pinned.
    writeFile(dir.filePath("DEFAULT.LAN"), "k=English\r\n");
    writeFile(dir.filePath("Deutsch.lan"), "k=Deutsch\r\n");
    writeFile(dir.filePath("English.lan"), "k=English\r\n");
    writeFile(dir.filePath("notes.txt"), "");
    QStringList choices = InterfaceTexts::languageChoices(dir.path());
    choices.sort();
    EXPECT_EQ(choices, (QStringList{"Deutsch", "English"}));

    InterfaceTexts::chooseLanguage(dir.path(), "Klingon");  // missing: nothing happens
    EXPECT_TRUE(QFile::exists(dir.filePath("DEFAULT.LAN")));

    // chooseLanguage copies the chosen file byte for byte over default.lan, replacing the old
    // content.
    writeFile(dir.filePath("default.lan"), "k=old\r\n");
    InterfaceTexts::chooseLanguage(dir.path(), "Deutsch");
    QFile active(dir.filePath("default.lan"));
    ASSERT_TRUE(active.open(QIODevice::ReadOnly));
    EXPECT_EQ(active.readAll(), QByteArray("k=Deutsch\r\n"));
}

TEST(InterfaceTexts, ShippedLanguagesAreCompleteAndAgree) {
    QTemporaryDir dir;
    const QString lang = dir.filePath("Lang");
    // After seeding, the folder holds default.lan, Deutsch.lan and English.lan, which the reads
    // below open.
    InterfaceTexts::seedLanguageFolder(lang);
    const QSet<QString> english = keysOf(lang + "/default.lan");
    const QSet<QString> german = keysOf(lang + "/Deutsch.lan");
    EXPECT_EQ(english, german);
    // English is a choice of its own, so an operator who switched to German can switch back.
    EXPECT_TRUE(InterfaceTexts::languageChoices(lang).contains(QStringLiteral("English")));
    EXPECT_EQ(keysOf(lang + "/English.lan"), english);

    // Every message key the station looks up.
    QSet<QString> messages;
    for (const QString &k : english)
        if (QRegularExpression("^(log|msg|mail|lang|report)_").match(k).hasMatch()) messages.insert(k);
    // Keys with one of the five message prefixes must number at least 114.
    EXPECT_GE(messages.size(), 114);
    for (const char *key : {"log_sys_up", "log_free_space", "msg_sys_prof_err", "log_exit_confirm",
                            "log_sys_down", "log_sys_ready", "log_port_fail", "msg_invalid_tcp_port"})
        EXPECT_TRUE(english.contains(key)) << key;

    // Seeding never overwrites an operator's folder.
    QFile::remove(lang + "/Deutsch.lan");
    // Seeding a folder that already exists does not restore a file that the operator deleted.
    InterfaceTexts::seedLanguageFolder(lang);
    EXPECT_FALSE(QFile::exists(lang + "/Deutsch.lan"));
}
