/*
 * Checks how a choice of task, times, camera slots and weekdays becomes a schedule row with a code
 * and a description in the chosen language, which choices and codes are refused, how a code loads
 * back into a choice, and how the Schedule list stores, writes and parses rows. A code has four
 * ';'-separated fields: the task digits (100 record video, 010 arm cameras, 001 arm system), start
 * and stop as HHMMHHMM, a camera mask with one digit per slot, and a seven-digit day mask starting
 * on Monday.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "scheduler/schedule.h"
#include "scheduler/schedule_entry.h"
#include "settings/interface_texts.h"

using vc::buildScheduleRow;
using vc::ScheduleChoice;
using vc::ScheduleRow;
using vc::ScheduleTask;
using vc::ScheduleWords;

namespace {

// The shipped language files, as the station seeds them.
ScheduleWords shippedWords(const char *file) {
    QTemporaryDir dir;
    const QString lang = dir.filePath(QStringLiteral("Lang"));
    vc::InterfaceTexts::seedLanguageFolder(lang);
    vc::InterfaceTexts texts;
    // A failed load is only an EXPECT, so the helper still returns words and the case then fails
    // on its description.
    EXPECT_TRUE(texts.load(lang + u'/' + QLatin1String(file)));
    return ScheduleWords::of(texts);
}

// Splits an HHMMHHMM string into the four time texts and ticks the given slots and 1-based days:
// "08001730" gives 08:00 to 17:30, and days {1, 5} set days[0] and days[4], Monday and Friday.
ScheduleChoice choice(ScheduleTask task, const char *times, std::initializer_list<int> cameras,
                      std::initializer_list<int> days) {
    ScheduleChoice c;
    c.task = task;
    const QString t = QLatin1String(times);
    c.startHour = t.mid(0, 2);
    c.startMinute = t.mid(2, 2);
    c.stopHour = t.mid(4, 2);
    c.stopMinute = t.mid(6, 2);
    for (int n : cameras) c.cameras[n] = true;
    for (int d : days) c.days[d - 1] = true;
    return c;
}

struct BuildCase {
    const char *name;
    const char *language;
    ScheduleChoice choice;
    const char *code;
    const char *description;
};

class BuildTest : public ::testing::TestWithParam<BuildCase> {};

// Both the code and the shown text are compared exactly, with trailing commas and spaces.
TEST_P(BuildTest, CodeAndDescription) {
    const BuildCase &c = GetParam();
    const auto row = buildScheduleRow(c.choice, shippedWords(c.language));
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->code, QString::fromUtf8(c.code));
    EXPECT_EQ(row->description, QString::fromUtf8(c.description));
}

// Slots {0, 2} give the mask 1010000000000000, and Monday to Friday give 1111100. The system task
// writes an empty camera field and no camera list even when slots 1 and 3 are ticked, and a start
// equal to its stop is still built.
INSTANTIATE_TEST_SUITE_P(
    Entries, BuildTest,
    ::testing::Values(
        BuildCase{"RecordWeekdays", "default.lan",
                  choice(ScheduleTask::RecordVideo, "08001730", {0, 2}, {1, 2, 3, 4, 5}),
                  "100;08001730;1010000000000000;1111100",
                  "Record video from 08:00 to 17:30 every Monday, Tuesday, Wednesday, Thursday, Friday, (Camera 0,2,)"},
        BuildCase{"ArmLastCameraAtWeekends", "default.lan",
                  choice(ScheduleTask::ArmCameras, "22000600", {15}, {6, 7}), "010;22000600;0000000000000001;0000011",
                  "Arm camera(s) from 22:00 to 06:00 every Saturday, Sunday, (Camera 15,)"},
        BuildCase{"ArmSystemHasNoCameras", "default.lan",
                  choice(ScheduleTask::ArmSystem, "23002300", {1, 3}, {7}), "001;23002300;;0000001",
                  "Arm system from 23:00 to 23:00 every Sunday, "},
        BuildCase{"GermanWords", "Deutsch.lan", choice(ScheduleTask::RecordVideo, "08001730", {1}, {1}),
                  "100;08001730;0100000000000000;1000000",
                  "Video aufnehmen von 08:00 bis 17:30 jeden Montag, (Kamera 1,)"}),
    [](const auto &info) { return std::string(info.param.name); });

struct RefusalCase {
    const char *name;
    ScheduleChoice choice;
};

class RefusalTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(RefusalTest, NothingIsBuilt) {
    EXPECT_FALSE(buildScheduleRow(GetParam().choice, shippedWords("default.lan")).has_value());
}

// Starts from a choice that builds (record video, slot 0, Monday) and replaces only the time
// texts, so each refusal comes from the time alone.
ScheduleChoice withTime(const char *hh1, const char *mm1, const char *hh2, const char *mm2) {
    ScheduleChoice c = choice(ScheduleTask::RecordVideo, "00000000", {0}, {1});
    c.startHour = QLatin1String(hh1);
    c.startMinute = QLatin1String(mm1);
    c.stopHour = QLatin1String(hh2);
    c.stopMinute = QLatin1String(mm2);
    return c;
}

// A day is always needed, but a camera is needed only for the two camera tasks. Time texts must be
// two digits within range, so "8", "", "24", "60" and "ab" are each refused.
INSTANTIATE_TEST_SUITE_P(
    Refusals, RefusalTest,
    ::testing::Values(RefusalCase{"NoDay", choice(ScheduleTask::RecordVideo, "08001730", {0}, {})},
                      RefusalCase{"NoCameraToRecord", choice(ScheduleTask::RecordVideo, "08001730", {}, {1})},
                      RefusalCase{"NoCameraToArm", choice(ScheduleTask::ArmCameras, "08001730", {}, {1})},
                      RefusalCase{"SystemWithoutDay", choice(ScheduleTask::ArmSystem, "08001730", {}, {})},
                      RefusalCase{"OneDigitHour", withTime("8", "00", "17", "30")},
                      RefusalCase{"EmptyMinute", withTime("08", "", "17", "30")},
                      RefusalCase{"HourOutOfRange", withTime("24", "00", "17", "30")},
                      RefusalCase{"MinuteOutOfRange", withTime("08", "00", "17", "60")},
                      RefusalCase{"LettersOfTheRightLength", withTime("08", "ab", "17", "30")}),
    [](const auto &info) { return std::string(info.param.name); });

// Building a row, loading its code with choiceOfCode and building again must give an equal row,
// for each of the three tasks.
TEST(ScheduleEntry, LoadingACodeGivesBackItsSteps) {
    const ScheduleWords words = shippedWords("default.lan");
    for (const ScheduleChoice &c : {choice(ScheduleTask::RecordVideo, "08001730", {0, 2}, {1, 5}),
                                    choice(ScheduleTask::ArmCameras, "00052355", {15}, {7}),
                                    choice(ScheduleTask::ArmSystem, "12341234", {}, {1, 2, 3, 4, 5, 6, 7})}) {
        const auto row = buildScheduleRow(c, words);
        ASSERT_TRUE(row.has_value());
        const auto again = buildScheduleRow(vc::choiceOfCode(row->code), words);
        ASSERT_TRUE(again.has_value()) << row->code.toStdString();
        EXPECT_EQ(*again, *row);
    }
}

// With a base, choiceOfCode overwrites only what each field reaches. "0930" sets the start to
// 09:30 and leaves the stop hour as base had it, 23. Mask "01" clears slot 0, sets slot 1 and
// keeps slot 2. "101" sets Monday and Wednesday, clears Tuesday and keeps Thursday.
TEST(ScheduleEntry, ShortFieldsLoadOnlyAsFarAsTheyReach) {
    ScheduleChoice base;
    base.cameras.fill(true);
    base.days.fill(true);
    const ScheduleChoice c = vc::choiceOfCode(QStringLiteral("010;0930;01;101"), base);
    EXPECT_EQ(c.task, ScheduleTask::ArmCameras);
    EXPECT_EQ(c.startHour, "09");
    EXPECT_EQ(c.startMinute, "30");
    EXPECT_EQ(c.stopHour, "23") << "not reached: kept";
    EXPECT_FALSE(c.cameras[0]);
    EXPECT_TRUE(c.cameras[1]);
    EXPECT_TRUE(c.cameras[2]) << "not reached: kept";
    EXPECT_TRUE(c.days[0]);
    EXPECT_FALSE(c.days[1]);
    EXPECT_TRUE(c.days[2]);
    EXPECT_TRUE(c.days[3]) << "not reached: kept";
}

// An empty problem text means the code is accepted. Refused codes include an unknown or doubled
// task, a seven-digit time, hour 24, minute 60, a 17-digit or non-binary mask, a mask on the
// system task, a six-digit day mask, a fifth field and missing fields.
TEST(ScheduleEntry, CodesReadFromAFile) {
    const struct {
        const char *code;
        bool entry;
    } cases[] = {
        {"100;08001730;1010000000000000;1111100", true},
        {"001;22000600;;0000001", true},
        {"010;22000600;01;0000001", true},  // a short mask acts on the slots it covers
        {"200;08001730;1000000000000000;1111100", false},
        {"110;08001730;1000000000000000;1111100", false},
        {"100;0800173;1000000000000000;1111100", false},
        {"100;24001730;1000000000000000;1111100", false},
        {"100;08601730;1000000000000000;1111100", false},
        {"100;08001730;10000000000000001;1111100", false},
        {"100;08001730;2000000000000000;1111100", false},
        {"001;08001730;1;1111100", false},
        {"100;08001730;1000000000000000;111110", false},
        {"100;08001730;1000000000000000;1111100;", false},
        {"100;08001730", false},
        {"", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(vc::scheduleCodeProblem(QLatin1String(c.code)).isEmpty(), c.entry) << c.code;
}

// One time box takes one or two plain digits up to highest, so "0" and "7" pass here, unlike in
// buildScheduleRow. Signs, spaces and the empty text fail.
TEST(ScheduleEntry, TimeBoxRule) {
    const struct {
        const char *text;
        int highest;
        bool accepted;
    } cases[] = {{"0", 23, true},   {"00", 23, true},  {"23", 23, true}, {"24", 23, false}, {"", 23, false},
                 {"a", 23, false},  {"-1", 23, false}, {"59", 59, true}, {"60", 59, false}, {"7", 59, true},
                 {" 7", 59, false}, {"+7", 59, false}};
    for (const auto &c : cases)
        EXPECT_EQ(vc::timeFieldAccepts(QLatin1String(c.text), c.highest), c.accepted) << c.text << " " << c.highest;
}

// store returns the row's index. A code already present keeps its place and takes only the new
// description, so there are still two rows.
TEST(Schedule, AnEntryWithAKnownCodeReplacesOnlyTheDescription) {
    vc::Schedule s;
    EXPECT_EQ(s.store({"100;08001730;1000000000000000;1111100", "first"}), 0);
    EXPECT_EQ(s.store({"001;22000600;;0000001", "second"}), 1);
    EXPECT_EQ(s.store({"100;08001730;1000000000000000;1111100", "again"}), 0);
    ASSERT_EQ(s.count(), 2);
    EXPECT_EQ(s.at(0).description, "again");
    EXPECT_EQ(s.at(1).description, "second");
}

// Each row is written as code=description ended by CRLF. A description that itself holds " = "
// still parses back to equal rows.
TEST(Schedule, FileTextRoundTrip) {
    vc::Schedule s;
    s.store({"100;08001730;1010000000000000;1111100", "Record video from 08:00 to 17:30 = day shift"});
    s.store({"001;22000600;;0000001", "Arm system from 22:00 to 06:00 every Sunday, "});
    EXPECT_EQ(s.text(),
              "100;08001730;1010000000000000;1111100=Record video from 08:00 to 17:30 = day shift\r\n"
              "001;22000600;;0000001=Arm system from 22:00 to 06:00 every Sunday, \r\n");
    const vc::Schedule::Parsed parsed = vc::Schedule::parse(s.text());
    EXPECT_TRUE(parsed.problems.isEmpty());
    EXPECT_EQ(parsed.rows, s.rows());
}

TEST(Schedule, ParsingNamesEveryLineThatIsNoEntry) {
    const vc::Schedule::Parsed parsed = vc::Schedule::parse(
        "100;08001730;1000000000000000;1111100=ok\r\n"
        "\r\n"
        "just some words\r\n"
        "300;08001730;1000000000000000;1111100=bad task\r\n"
        "100;08001730;1000000000000000;1111100=twice\n"
        "001;22000600;;0000001=ok too");
    ASSERT_EQ(parsed.rows.size(), 2);
    EXPECT_EQ(parsed.rows[0].description, "ok");
    EXPECT_EQ(parsed.rows[1].description, "ok too");
    ASSERT_EQ(parsed.problems.size(), 3);
    EXPECT_TRUE(parsed.problems[0].startsWith("line 3: ")) << parsed.problems[0].toStdString();
    EXPECT_TRUE(parsed.problems[1].startsWith("line 4: ")) << parsed.problems[1].toStdString();
    EXPECT_TRUE(parsed.problems[2].startsWith("line 5: ")) << parsed.problems[2].toStdString();
}

}  // namespace
