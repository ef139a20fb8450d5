#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include "settings/interface_texts.h"

using vc::InterfaceTexts;

namespace {

void writeFile(const QString &path, const QByteArray &data) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

QSet<QString> keysOf(const QString &path) {
    InterfaceTexts t;
    EXPECT_TRUE(t.load(path)) << path.toStdString();
    QSet<QString> keys;
    for (const QString &line : t.Lang.lines()) keys.insert(vc::ValueList::nameOf(line));
    return keys;
}

}  // namespace

TEST(InterfaceTexts, ReadsUtf8Latin1AndEveryLineEnd) {
    QTemporaryDir dir;
    const QString path = dir.filePath("x.lan");
    writeFile(path, "SB_save=Speichern \xC3\xBC\r\nlog_a= x \nlog_b=y\rlog_a=second\r\n");
    InterfaceTexts t;
    ASSERT_TRUE(t.load(path));
    EXPECT_EQ(t.msg("sb_SAVE"), QStringLiteral("Speichern ü"));
    EXPECT_EQ(t.msg("log_a"), QStringLiteral(" x "));  // spacing kept, first entry counts
    EXPECT_EQ(t.msg("log_b"), QStringLiteral("y"));

    writeFile(path, "SB_save=Schlie\xDF" "en\r\n");  // Latin-1, not valid UTF-8
    ASSERT_TRUE(t.load(path));
    EXPECT_EQ(t.msg("SB_save"), QStringLiteral("Schließen"));

    EXPECT_FALSE(t.load(dir.filePath("missing.lan")));
    EXPECT_EQ(t.msg("SB_save"), QString());
}

TEST(InterfaceTexts, LanguageChoiceAndSwitch) {
    QTemporaryDir dir;
    writeFile(dir.filePath("DEFAULT.LAN"), "k=English\r\n");
    writeFile(dir.filePath("Deutsch.lan"), "k=Deutsch\r\n");
    writeFile(dir.filePath("English.lan"), "k=English\r\n");
    writeFile(dir.filePath("notes.txt"), "");
    QStringList choices = InterfaceTexts::languageChoices(dir.path());
    choices.sort();
    EXPECT_EQ(choices, (QStringList{"Deutsch", "English"}));

    InterfaceTexts::chooseLanguage(dir.path(), "Klingon");  // missing: nothing happens
    EXPECT_TRUE(QFile::exists(dir.filePath("DEFAULT.LAN")));

    writeFile(dir.filePath("default.lan"), "k=old\r\n");
    InterfaceTexts::chooseLanguage(dir.path(), "Deutsch");
    QFile active(dir.filePath("default.lan"));
    ASSERT_TRUE(active.open(QIODevice::ReadOnly));
    EXPECT_EQ(active.readAll(), QByteArray("k=Deutsch\r\n"));
}

TEST(InterfaceTexts, ShippedLanguagesAreCompleteAndAgree) {
    QTemporaryDir dir;
    const QString lang = dir.filePath("Lang");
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
    EXPECT_GE(messages.size(), 114);
    for (const char *key : {"log_sys_up", "log_free_space", "msg_sys_prof_err", "log_exit_confirm",
                            "log_sys_down", "log_sys_ready", "log_port_fail", "msg_invalid_tcp_port"})
        EXPECT_TRUE(english.contains(key)) << key;

    // Seeding never overwrites an operator's folder.
    QFile::remove(lang + "/Deutsch.lan");
    InterfaceTexts::seedLanguageFolder(lang);
    EXPECT_FALSE(QFile::exists(lang + "/Deutsch.lan"));
}
