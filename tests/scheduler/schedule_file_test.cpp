/*
 * Checks how the station keeps its schedule in Profile/schedule.dat: loading at start-up, writing
 * on save and on exit, and setting aside a file that does not parse or is not text. Each test runs
 * a real station from StationFixture on a temporary folder. waitForWrites is called before the
 * file or log is checked, and restart() builds a new station on the same folder to see what a
 * later start reads.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "platform/clock.h"
#include "scheduler/schedule_file.h"
#include "scheduler/scheduler.h"
#include "support/station_fixture.h"
#include "support/wait.h"

using vc::testing::StationFixture;

namespace {

const QByteArray kTwoEntries =
    "100;08001730;1010000000000000;1111100=Record video from 08:00 to 17:30 every Monday, Tuesday, Wednesday, "
    "Thursday, Friday, (Camera 0,2,)\r\n"
    "001;22000600;;0000011=Arm system from 22:00 to 06:00 every Saturday, Sunday, \r\n";

class ScheduleFileTest : public ::testing::Test {
protected:
    QString file() { return f.dir.filePath("Profile/schedule.dat"); }
    QByteArray read(const QString &path) {
        QFile in(path);
        // An unopenable file reads as "<unreadable>", so a comparison fails with a visible value.
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray("<unreadable>");
    }
    void write(const QString &path, const QByteArray &bytes) {
        QFile out(path);
        // An ASSERT in a void helper returns from the helper only; the test itself goes on.
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    }
    vc::Scheduler &scheduler() { return f.station->scheduler(); }
    QStringList codes() {
        QStringList out;
        for (const vc::ScheduleRow &r : scheduler().schedule().rows()) out << r.code;
        return out;
    }
    // A fresh station on the same folder, as after a restart.
    void restart() {
        // The old station is destroyed before the new one is built, so two stations never hold the
        // folder at once, and the collected lines start empty.
        f.station.reset();
        f.lines.clear();
        f.station = std::make_unique<vc::Station>(vc::ProgramFolders::at(f.dir.path()));
        // The new station has its own EventLog, so the collector is connected again.
        QObject::connect(&f.station->log(), &vc::EventLog::lineLogged,
                         [this](const vc::LogLine &l) { f.lines.append({l.text, l.marker}); });
        f.station->startUp();
    }

    StationFixture f;
};

// Start-up with no file leaves the list empty and must not create the file.
TEST_F(ScheduleFileTest, NoFileMeansAnEmptyListAndNoFileWritten) {
    f.station->startUp();
    EXPECT_TRUE(scheduler().schedule().isEmpty());
    EXPECT_FALSE(QFile::exists(file()));
}

// A loaded file counts as saved. The stored row goes after the loaded two, and the saved bytes are
// the original ones plus that row, line ends included.
TEST_F(ScheduleFileTest, StartUpLoadsTheFileAndASaveWritesItBackUnchanged) {
    write(file(), kTwoEntries);
    f.station->startUp();
    EXPECT_EQ(codes(), (QStringList{"100;08001730;1010000000000000;1111100", "001;22000600;;0000011"}));
    EXPECT_EQ(scheduler().schedule().at(1).description, "Arm system from 22:00 to 06:00 every Saturday, Sunday, ");
    EXPECT_FALSE(scheduler().hasUnsavedChanges());

    scheduler().store({"010;12001300;0100000000000000;0000100", "Arm camera(s) ... (Camera 1,)"});
    scheduler().save();
    scheduler().waitForWrites();
    EXPECT_EQ(read(file()), kTwoEntries + "010;12001300;0100000000000000;0000100=Arm camera(s) ... (Camera 1,)\r\n");
    restart();
    EXPECT_EQ(codes().size(), 3);
    EXPECT_EQ(scheduler().schedule().at(2).description, "Arm camera(s) ... (Camera 1,)");
}

TEST_F(ScheduleFileTest, TheExitSavesEntriesThePageDidNotSave) {
    f.station->startUp();
    scheduler().store({"001;22000600;;0000011", "night"});
    // Exiting without a question writes the row that store added but save never wrote.
    ASSERT_TRUE(f.station->exitStation(vc::Station::ExitMode::NoQuestion));
    EXPECT_EQ(read(file()), "001;22000600;;0000011=night\r\n");
}

TEST_F(ScheduleFileTest, ABrokenFileIsReportedKeptAsItWasAndItsEntriesLoaded) {
    // The pinned clock fixes the kept copy's name: the file name, ".unreadable-" and the time as
    // yyyyMMdd-hhmmss.
    vc::Clock::setForTesting([] { return QDateTime(QDate(2026, 12, 13), QTime(18, 30, 5)); });
    const QByteArray broken = kTwoEntries + "this is no entry\r\n100;99999999;1;1=bad times\r\n";
    write(file(), broken);
    f.station->startUp();
    EXPECT_EQ(codes().size(), 2) << "the entries are loaded";

    scheduler().waitForWrites();
    const auto said = [&] { return f.texts().filter(f.msg("log_sch_broken")); };
    ASSERT_TRUE(vc::testing::waitUntil([&] { return !said().isEmpty(); }));
    ASSERT_EQ(said().size(), 1) << "one line tells what was wrong and where the file went";
    const QString kept = file() + ".unreadable-20261213-183005";
    EXPECT_TRUE(said()[0].contains(file() + " (")) << said()[0].toStdString();
    EXPECT_TRUE(said()[0].contains("line 3")) << said()[0].toStdString();
    EXPECT_TRUE(said()[0].contains("line 4")) << said()[0].toStdString();
    EXPECT_TRUE(said()[0].endsWith(f.msg("log_file_kept_as") + kept)) << said()[0].toStdString();
    EXPECT_EQ(read(kept), broken) << "the original, byte for byte";
    // The valid rows are written back in the file's place, while the whole original goes to the
    // kept copy.
    EXPECT_EQ(read(file()), kTwoEntries) << "the entries stay in place for the next start";

    // A second broken file does not replace the first one kept.
    write(file(), "nonsense\r\n");
    // At the same pinned time the kept name is taken, so the new copy gets "-2" and the first is
    // left alone; "nonsense" loads no row.
    restart();
    scheduler().waitForWrites();
    ASSERT_TRUE(vc::testing::waitUntil([&] { return !said().isEmpty(); }));
    EXPECT_TRUE(scheduler().schedule().isEmpty());
    EXPECT_EQ(read(kept), broken);
    EXPECT_EQ(read(kept + "-2"), "nonsense\r\n");
    vc::Clock::setForTesting({});
}

TEST_F(ScheduleFileTest, AFileThatIsNotTextIsKeptAside) {
    // These bytes make the whole file count as not text, so even its valid code is not loaded.
    const QByteArray binary = QByteArray("100;08001730;1010000000000000;1111100=") + QByteArray("\xff\xfe\x00\x01", 4);
    write(file(), binary);
    f.station->startUp();
    EXPECT_TRUE(scheduler().schedule().isEmpty());
    scheduler().waitForWrites();
    ASSERT_TRUE(vc::testing::waitUntil([&] { return !f.texts().filter(f.msg("log_sch_broken")).isEmpty(); }));
    EXPECT_EQ(f.texts().filter(f.msg("log_sch_broken")).size(), 1);
    const QStringList kept = QDir(f.dir.filePath("Profile")).entryList({"schedule.dat.unreadable-*"});
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(read(f.dir.filePath("Profile/") + kept[0]), binary);
}

// Descriptions written in an 8-bit code page still load, and the file is not set aside.
TEST_F(ScheduleFileTest, ALatin1FileIsRead) {
    // Byte 0xFC is not valid UTF-8 but reads as ü in Latin-1, so the description loads and nothing
    // is set aside.
    write(file(), "001;22000600;;0000011=Nacht f\xfcr alle\r\n");
    f.station->startUp();
    ASSERT_EQ(codes().size(), 1);
    EXPECT_EQ(scheduler().schedule().at(0).description, QString::fromUtf8("Nacht für alle"));
    scheduler().waitForWrites();
    EXPECT_TRUE(QDir(f.dir.filePath("Profile")).entryList({"schedule.dat.*"}).isEmpty());
}

TEST_F(ScheduleFileTest, AFailedSaveIsLoggedAndLeavesTheEntriesUnsaved) {
    f.station->startUp();
    // A folder at the file's path makes the write fail, and the row must then still count as
    // unsaved.
    QDir().mkpath(file());  // a folder in the file's place
    scheduler().store({"001;22000600;;0000011", "night"});
    scheduler().save();
    scheduler().waitForWrites();
    ASSERT_TRUE(vc::testing::waitUntil([&] { return !f.texts().filter(f.msg("log_sch_save_err")).isEmpty(); }));
    EXPECT_TRUE(scheduler().hasUnsavedChanges());
}

// A shorter second write must leave no tail of the longer content and no other file in the folder.
TEST(ScheduleFileWrite, TheWriteReplacesTheFileWhole) {
    QTemporaryDir dir;
    const QString path = dir.filePath("schedule.dat");
    QString error;
    ASSERT_TRUE(vc::writeScheduleFile(path, QStringLiteral("a long first content\r\n"), &error));
    ASSERT_TRUE(vc::writeScheduleFile(path, QStringLiteral("short\r\n"), &error));
    QFile in(path);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    EXPECT_EQ(in.readAll(), "short\r\n");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"schedule.dat"}) << "no temporary left";
}

}  // namespace
