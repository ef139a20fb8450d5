// Every file the station reads at start-up, damaged in the ways files get damaged: the
// station starts all the same, says what was wrong in one line, and the operator's bytes
// are either still in place or kept aside unchanged; nothing is saved over them.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <functional>
#include <random>

#include "scheduler/scheduler.h"
#include "settings/des_cipher.h"
#include "settings/interface_texts.h"
#include "settings/settings_saver.h"
#include "settings/system_settings.h"
#include "support/station_fixture.h"
#include "support/wait.h"

namespace vc {
namespace {

using testing::StationFixture;

// The generator is seeded with 25 on each call, so every call of the same size returns the same
// bytes and a failure repeats from run to run. Each byte is the low eight bits of one draw.
QByteArray randomBytes(int size) {
    std::mt19937 random(25);
    QByteArray out(size, '\0');
    for (char &c : out) c = char(random() & 0xFF);
    return out;
}

// Produces hex in the settings file's own form. With another key the text is still valid hex but
// cannot be deciphered with the station's key.
QByteArray enciphered(const QByteArray &text, const QByteArray &key = SystemSettings::cipherKey()) {
    return DesCipher().encryptHex(text, key);
}

// `count` lines made by `line`, CR LF after each.
QByteArray manyLines(int count, const std::function<QByteArray(int)> &line) {
    QByteArray out;
    for (int i = 0; i < count; ++i) out += line(i) + "\r\n";
    return out;
}

// Gives QString's UTF-16 code units in memory order, two bytes per character and no byte-order
// mark, so ASCII text gets a zero byte beside each letter.
QByteArray utf16(const QString &text) {
    return QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
}

// The sound files every case starts from; each case then replaces one of them with its own bytes.
const QByteArray kSettings = "E_smtp=relay.example.org\r\nSYS_last_view=1\r\n";
const QByteArray kProfile = "TITLE=Yard\r\nV_DEV=0\r\nV_PRT=0\r\nA_DEV=0\r\nA_PRT=0\r\nACTIVE=True\r\nM_SEN=12\r\n"
                            "VCODEC=Motion JPEG\r\nACODEC=PCM\r\n";
const QByteArray kSources = "Yard=synthetic:size=320x240&fps=10&jpeg=1\r\n";
const QByteArray kSchedule = "001;22000600;;0000011=night\r\n";

// InPlace means the file stays where it is and no kept-aside line appears. KeptAside means it is
// renamed to its name plus ".unreadable-" and a suffix, and one log line names the problem and the
// new path.
enum class Outcome { InPlace, KeptAside };

struct Case {
    const char *name;
    const char *file;  // in Profile/
    QByteArray bytes;
    Outcome outcome;
    const char *problem;  // what the line says was wrong (kept aside only)
};

std::vector<Case> cases() {
    // Runs from "K0=1" to "K99999=1", each line valid on its own, so only the size can make the
    // file unreadable.
    const QByteArray hundredThousandSettings = manyLines(100000, [](int i) { return "K" + QByteArray::number(i) + "=1"; });
    const QByteArray settingsHex = enciphered(kSettings);
    return {
        // system.dat
        {"SettingsRandomBytes", "system.dat", randomBytes(4096), Outcome::KeptAside, "not hexadecimal"},
        {"SettingsPlainText", "system.dat", kSettings, Outcome::KeptAside, "not hexadecimal"},
        {"SettingsTruncated", "system.dat", settingsHex.left(40), Outcome::KeptAside, "cut short"},
        {"SettingsEmpty", "system.dat", "", Outcome::KeptAside, "empty"},
        {"SettingsOtherKey", "system.dat", enciphered(kSettings, "another"), Outcome::KeptAside,
         "cannot be deciphered"},
        {"SettingsUtf16", "system.dat", enciphered(utf16(QString::fromUtf8(kSettings)) + "!"), Outcome::KeptAside,
         "cannot be deciphered"},
        {"SettingsLatin1", "system.dat", enciphered(kSettings + "E_username=J\xfcrgen\r\n"), Outcome::InPlace, ""},
        {"SettingsHundredThousandLines", "system.dat", enciphered(kSettings + hundredThousandSettings),
         Outcome::KeptAside, "larger than"},
        {"SettingsHugeAndNegativeNumbers", "system.dat",
         enciphered(kSettings + "E_remote_tcp_port=-1\r\nE_rec_length=99999999999999999999\r\nE_split_size=-7\r\n"
                                "WINDOW_Width=-99999\r\nE_email_size=2147483648\r\n"),
         Outcome::InPlace, ""},
        {"SettingsLineBreakAdded", "system.dat", settingsHex + "\r\n", Outcome::InPlace, ""},
        // a camera profile
        {"ProfileRandomBytes", "cam0.prf", randomBytes(4096), Outcome::KeptAside, "binary data"},
        {"ProfileTruncated", "cam0.prf", kProfile.left(26), Outcome::InPlace, ""},
        {"ProfileEmpty", "cam0.prf", "", Outcome::KeptAside, "name=value"},
        {"ProfileUtf16", "cam0.prf", utf16(QString::fromUtf8(kProfile)), Outcome::KeptAside, "binary data"},
        {"ProfileLatin1", "cam0.prf", "TITLE=T\xfcr\r\n" + kProfile.mid(12), Outcome::InPlace, ""},
        {"ProfileHundredThousandLines", "cam0.prf",
         kProfile + manyLines(100000, [](int i) { return "X" + QByteArray::number(i) + "=1"; }), Outcome::KeptAside,
         "larger than"},
        {"ProfileHugeAndNegativeNumbers", "cam0.prf",
         kProfile + "A0_X=2147483647\r\nA0_Y=-2147483648\r\nA0_W=2147483647\r\nA0_H=99999\r\nPRE_SECONDS=-9\r\n"
                    "V_QUALITY=99999999\r\nVideo_Width=-640\r\nVideo_Height=2147483647\r\n",
         Outcome::InPlace, ""},
        {"ProfileDeviceNumberTooLarge", "cam0.prf", "V_DEV=99999999999\r\n" + kProfile, Outcome::InPlace, ""},
        // sources.lst
        {"SourcesRandomBytes", "sources.lst", randomBytes(4096), Outcome::KeptAside, "binary data"},
        {"SourcesTruncated", "sources.lst", kSources.left(20), Outcome::InPlace, ""},
        {"SourcesEmpty", "sources.lst", "", Outcome::InPlace, ""},
        {"SourcesUtf16", "sources.lst", utf16(QString::fromUtf8(kSources)), Outcome::KeptAside, "binary data"},
        {"SourcesLatin1", "sources.lst", "T\xfcr=synthetic:size=320x240\r\n", Outcome::InPlace, ""},
        {"SourcesHundredThousandLines", "sources.lst",
         manyLines(100000, [](int i) { return "C" + QByteArray::number(i) + "=synthetic:"; }), Outcome::KeptAside,
         "larger than"},
        {"SourcesHugeAndNegativeNumbers", "sources.lst",
         "Big=synthetic:size=99999999x99999999&fps=-5\r\nNeg=synthetic:size=-320x-240&fps=1e308\r\n",
         Outcome::InPlace, ""},
        // schedule.dat
        {"ScheduleRandomBytes", "schedule.dat", randomBytes(4096), Outcome::KeptAside, "binary data"},
        {"ScheduleTruncated", "schedule.dat", kSchedule + kSchedule.left(12), Outcome::KeptAside, "line 2"},
        {"ScheduleEmpty", "schedule.dat", "", Outcome::InPlace, ""},
        {"ScheduleUtf16", "schedule.dat", utf16(QString::fromUtf8(kSchedule)), Outcome::KeptAside, "binary data"},
        {"ScheduleLatin1", "schedule.dat", "001;22000600;;0000011=Nacht f\xfcr alle\r\n", Outcome::InPlace, ""},
        {"ScheduleHundredThousandEntries", "schedule.dat",
         manyLines(100000,
                   [](int i) {
                       // Entry i starts at minute i % 1440 and stops at minute i / 1440, each
                       // written as hhmm. For example, i = 1500 gives start 60 and stop 1, which
                       // is "01000001".
                       const int start = i % 1440, stop = i / 1440;
                       // Each line is plain ASCII, so toLatin1 keeps every byte.
                       return QStringLiteral("100;%1%2%3%4;1000000000000000;1111111=x")
                           .arg(start / 60, 2, 10, QChar(u'0'))
                           .arg(start % 60, 2, 10, QChar(u'0'))
                           .arg(stop / 60, 2, 10, QChar(u'0'))
                           .arg(stop % 60, 2, 10, QChar(u'0'))
                           .toLatin1();
                   }),
         Outcome::KeptAside, "larger than"},
        {"ScheduleHundredThousandBlankLines", "schedule.dat", kSchedule + manyLines(100000, [](int) { return ""; }),
         Outcome::InPlace, ""},
        {"ScheduleHugeAndNegativeNumbers", "schedule.dat",
         kSchedule + "100;99999999;1;1=huge\r\n100;-1000600;1;1111111=negative\r\n", Outcome::KeptAside, "line 2"},
    };
}

// A file that cannot be opened reads as "<unreadable>", which no case's bytes equal, so a vanished
// file fails the comparison.
QByteArray readAll(const QString &path) {
    QFile in(path);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray("<unreadable>");
}

// A failed open ends only this helper; the test goes on and fails later on the file's contents.
void writeAll(const QString &path, const QByteArray &bytes) {
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
}

// Each case gets a fresh station folder with good settings, a source and a camera profile. It then
// overwrites one file with the damaged bytes and starts the station.
TEST(UnreadableFiles, TheStationStartsAndTheBytesStayOrAreKeptAside) {
    for (const Case &c : cases()) {
        SCOPED_TRACE(c.name);
        StationFixture f;
        const QString profile = f.dir.filePath("Profile/");
        const QString path = profile + QLatin1String(c.file);
        // A station that has its settings, a camera and its profile; then the damaged file.
        ASSERT_TRUE(SystemSettings::saveSystemText(profile + "system.dat", QString::fromUtf8(kSettings)));
        writeAll(profile + "sources.lst", kSources);
        writeAll(profile + "cam0.prf", kProfile);
        writeAll(path, c.bytes);

        f.startCameras();
        // Start-up is done when the ready line appears. The wait allows up to 20 seconds, since
        // some cases give the station 100,000 lines to read.
        ASSERT_TRUE(testing::waitUntil([&] { return f.texts().contains(f.msg("log_sys_ready")); }, 20000));
        // Lets the scheduler's writes finish so that none lands after the files are compared.
        f.station->scheduler().waitForWrites();
        // Selects the lines about this file: its path followed by " (", together with the kept-as
        // message.
        const auto linesOnFile = [&] { return f.texts().filter(path + " (").filter(f.msg("log_file_kept_as")); };
        if (c.outcome == Outcome::KeptAside)
            ASSERT_TRUE(testing::waitUntil([&] { return !linesOnFile().isEmpty(); }, 10000)) << f.texts().join("\n").toStdString();
        // Exits without the question, which saves the settings, and a kept-aside file must survive
        // that save.
        ASSERT_TRUE(f.station->exitStation(Station::ExitMode::NoQuestion));

        // Kept copies are found by name pattern, whatever suffix the station chose.
        const QStringList kept = QDir(profile).entryList({QLatin1String(c.file) + ".unreadable-*"}, QDir::Files);
        // A file read in place leaves no copy and no kept-aside line. For system.dat, a setting
        // from the file is checked in place of its bytes.
        if (c.outcome == Outcome::InPlace) {
            EXPECT_TRUE(kept.isEmpty()) << kept.join(", ").toStdString();
            EXPECT_TRUE(linesOnFile().isEmpty());
            // The exit saves the settings anew; everything else is left as it was.
            if (QLatin1String(c.file) == QLatin1String("system.dat"))
                EXPECT_EQ(f.settings().value("E_smtp"), "relay.example.org");
            else
                EXPECT_EQ(readAll(path), c.bytes);
            continue;
        }
        // There must be exactly one copy, with bytes identical to the damaged ones, and exactly
        // one line naming both the problem and the copy's full path.
        ASSERT_EQ(kept.size(), 1);
        EXPECT_EQ(readAll(profile + kept[0]), c.bytes) << "the operator's file, byte for byte";
        const QStringList said = linesOnFile();
        ASSERT_EQ(said.size(), 1) << said.join("\n").toStdString();
        EXPECT_TRUE(said[0].contains(QLatin1String(c.problem))) << said[0].toStdString();
        EXPECT_TRUE(said[0].contains(profile + kept[0])) << said[0].toStdString();
    }
}

// A fresh install has no settings yet: a plain line, the defaults, and the file at the
// first save. An unreadable one stays a red line (above).
TEST(UnreadableFiles, NoSettingsFileIsAFirstStartNotAnError) {
    // The fixture has no system.dat at all.
    StationFixture f;
    f.station->startUp();
    const QString first = f.msg("log_sys_first_start");
    ASSERT_FALSE(first.isEmpty());
    ASSERT_TRUE(f.texts().contains(first));
    // No line may carry the profile error message, and the first-start line must carry no marker,
    // that is, plain grade.
    for (const testing::LoggedLine &l : f.lines) {
        EXPECT_FALSE(l.text.contains(f.msg("msg_sys_prof_err"))) << l.text.toStdString();
        if (l.text == first) EXPECT_TRUE(l.marker.isEmpty()) << "plain grade";
    }
    // 5000 is the default E_email_size, present without any file.
    EXPECT_EQ(f.settings().number("E_email_size"), 5000);
    const QString file = f.dir.filePath("Profile/system.dat");
    // Start-up writes no settings; the exit writes them, and the written file loads again.
    EXPECT_FALSE(QFile::exists(file));
    ASSERT_TRUE(f.station->exitStation(Station::ExitMode::NoQuestion));
    SystemSettings again;
    EXPECT_TRUE(again.loadFile(file));
}

// A language file that is garbage or lacks texts is told once, with its name and what is
// missing, and the station's lines are in English rather than empty.
TEST(UnreadableFiles, ALanguageFileThatIsGarbageOrIncompleteIsToldOnce) {
    // Two bad language files: one of random bytes, and one with a single valid line that lacks
    // every other text.
    const struct {
        const char *name;
        QByteArray bytes;
        const char *what;
    } cases[] = {
        {"garbage", randomBytes(2000), "binary data"},
        {"incomplete", "log_sys_up=Gestartet.\r\n", "texts missing: "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        StationFixture f;
        QDir().mkpath(f.dir.filePath("Lang"));
        const QString language = f.dir.filePath("Lang/default.lan");
        writeAll(language, c.bytes);
        f.station->startUp();
        // Exactly one line names the file. It opens with the built-in English fallback text and
        // says what was wrong.
        const QStringList told = f.texts().filter(language);
        ASSERT_EQ(told.size(), 1) << f.texts().join("\n").toStdString();
        EXPECT_TRUE(told[0].startsWith(InterfaceTexts::builtInEnglish().value("log_lang_fallback"))) << told[0].toStdString();
        EXPECT_TRUE(told[0].contains(QLatin1String(c.what))) << told[0].toStdString();
        // The first-start line comes out in English, so the station's texts fell back to English
        // rather than staying empty.
        EXPECT_TRUE(f.texts().contains(InterfaceTexts::builtInEnglish().value("log_sys_first_start")));
        EXPECT_EQ(readAll(language), c.bytes) << "the operator's file is left as it is";
    }
}

// When the unreadable file cannot even be moved, no save replaces it.
TEST(UnreadableFiles, ASettingsFileThatCannotBeMovedIsNeverSavedOver) {
    StationFixture f;
    const QString profile = f.dir.filePath("Profile/");
    // The damaged settings file sits in a profile folder that is then made read-only for its
    // owner.
    writeAll(profile + "system.dat", "not enciphered");
    // The folder may not be changed: the file can be neither renamed nor replaced; the
    // station must not try the second after the first failed.
    ASSERT_TRUE(QFile::setPermissions(profile, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    // If the rename works anyway, permissions are not enforced, as for root, and the test could
    // show nothing.
    if (QFile::rename(profile + "system.dat", profile + "probe")) GTEST_SKIP() << "running as root";
    f.station->startUp();
    // The failed move leaves a save refusal on the settings and exactly one not-kept line.
    EXPECT_FALSE(f.settings().saveRefusal().isEmpty());
    EXPECT_EQ(f.texts().filter(f.msg("log_file_not_kept")).size(), 1);
    // Write permission comes back, so any refusal below comes from the station rather than the
    // folder. Both the direct save and the saver's saveNow must refuse, and the bytes must stay.
    ASSERT_TRUE(QFile::setPermissions(profile, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    QString error;
    EXPECT_FALSE(f.settings().saveFile(profile + "system.dat", &error));
    EXPECT_FALSE(f.station->settingsSaver().saveNow(f.settings(), &error));
    EXPECT_EQ(readAll(profile + "system.dat"), "not enciphered");
}

}  // namespace
}  // namespace vc
