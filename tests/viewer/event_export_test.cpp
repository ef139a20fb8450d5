/*
 * Tests for exporting chosen event rows into a folder. `exportEvents` copies each row's file,
 * writes an `events.csv` listing every row, and returns an `ExportResult` with counts, per-file
 * failures and the CSV path. The helpers build `EventRow` values and read the CSV back split on
 * CRLF. The cases cover CSV quoting and formula guarding, the mapping of system errors to
 * `CopyProblem` reasons, injected copy failures and the outcome message, a second export that must
 * not overwrite the first, and progress reporting with an early stop.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "viewer/event_export.h"
#include "viewer/export_dialog.h"
#include "viewer_fixture.h"

using vc::EventKind;
using vc::EventRow;

namespace {

// Only the fields passed here are set; a test that needs `grade` or `remark` assigns them on the
// returned row.
EventRow row(EventKind kind, const QString &time, const QString &source, const QString &text, const QString &file = {}) {
    EventRow r;
    r.kind = kind;
    r.time = time;
    r.source = source;
    r.text = text;
    r.file = file;
    return r;
}

QStringList csvLines(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    // Rows are split on CRLF, so a plain `\n` inside a quoted field, as in the quoting cases
    // below, stays within its line.
    QStringList lines = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"));
    // The terminator after the last row leaves an empty trailing piece; dropping it makes the
    // count equal the header plus one line per row.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

// The names handed to `exportEvents` for the Kind column; the expected lines show them there, e.g.
// "System" and "Still".
const QStringList kKinds{"System", "Still", "Recording", "Sensor"};

}  // namespace

TEST(EventExport, CopiesTheFilesAndWritesTheCsv) {
    QTemporaryDir source, target;
    const QString still = source.filePath("V1_260307_080001.jpg");
    const QString clip = source.filePath("V1_260307_080002.avi");
    ASSERT_TRUE(vc::testing::writeStill(still));
    ASSERT_TRUE(vc::testing::writeClip(clip, 5));
    EventRow system = row(EventKind::System, "2026-03-07 08:00:00.000", "", "***** motion on 1, \"front\"");
    system.grade = 5;
    EventRow sensor = row(EventKind::Sensor, "2026-03-07 08:00:03.000", "2", "Back door");
    sensor.remark = "opened";
    // The rows are not in time order (the sensor at 08:00:03 comes last), and the CSV keeps this
    // given order rather than sorting.
    const vc::EventRows rows{system,
                             row(EventKind::Still, "2026-03-07 08:00:01.000", "1", "", still),
                             row(EventKind::Recording, "2026-03-07 08:00:02.000", "1", "", clip),
                             row(EventKind::Still, "2026-03-07 08:00:04.000", "1", "", source.filePath("gone.jpg")),
                             sensor};
    // The `export` subfolder does not exist yet, so the export must create it.
    const QString out = target.filePath("export");  // made when missing
    const vc::ExportResult result = vc::exportEvents(rows, out, kKinds);

    EXPECT_EQ(result.filesCopied, 2);
    // Three rows name a file and two of them exist, so 3 are to be copied, 2 arrive and the
    // missing `gone.jpg` is the single failure.
    EXPECT_EQ(result.filesToCopy, 3);
    ASSERT_EQ(result.failures.size(), 1);
    EXPECT_EQ(result.failures[0].file, source.filePath("gone.jpg"));
    EXPECT_EQ(result.failures[0].problem, vc::CopyProblem::Missing);
    // Every row is listed, including the system and sensor rows without a file and the row whose
    // copy failed.
    EXPECT_EQ(result.csvRows, 5);
    EXPECT_EQ(result.csvFile, QDir(out).filePath("events.csv"));
    QFile a(still), b(QDir(out).filePath("V1_260307_080001.jpg"));
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    EXPECT_EQ(a.readAll(), b.readAll());
    EXPECT_EQ(QFileInfo(QDir(out).filePath("V1_260307_080002.avi")).size(), QFileInfo(clip).size());

    const QStringList lines = csvLines(result.csvFile);
    ASSERT_EQ(lines.size(), 6);
    EXPECT_EQ(lines[0], "Time,Kind,Camera or sensor,Grade,Message,File,Exported as");
    // The time loses its milliseconds (`08:00:00.000` becomes `08:00:00`), and only the system row
    // fills the Grade column.
    EXPECT_EQ(lines[1], "2026-03-07 08:00:00,System,,5,\"***** motion on 1, \"\"front\"\"\",,");
    EXPECT_EQ(lines[2], "2026-03-07 08:00:01,Still,1,,," + still + ",V1_260307_080001.jpg");
    EXPECT_EQ(lines[3], "2026-03-07 08:00:02,Recording,1,,," + clip + ",V1_260307_080002.avi");
    // A file that was not copied keeps its source path but leaves Exported as empty.
    EXPECT_EQ(lines[4], "2026-03-07 08:00:04,Still,1,,," + source.filePath("gone.jpg") + ",");
    // A sensor's Message joins its name and remark with ": ".
    EXPECT_EQ(lines[5], "2026-03-07 08:00:03,Sensor,2,,Back door: opened,,");
}

TEST(EventExport, ASecondExportIntoTheSameFolderOverwritesNothing) {
    QTemporaryDir source, target;
    const QString still = source.filePath("V1_1.jpg");
    ASSERT_TRUE(vc::testing::writeStill(still));
    const vc::EventRows rows{row(EventKind::Still, "2026-03-07 08:00:01.000", "1", "", still)};
    const auto first = vc::exportEvents(rows, target.path(), kKinds);
    // The source changes between the exports, so the second copy must land under a new name rather
    // than replace the first.
    ASSERT_TRUE(vc::testing::writeStill(still, Qt::blue));  // the same name, another picture
    const auto second = vc::exportEvents(rows, target.path(), kKinds);
    EXPECT_EQ(first.csvFile, target.filePath("events.csv"));
    // A name already taken gets "-2" before its extension, both for the list and for the copied
    // file.
    EXPECT_EQ(second.csvFile, target.filePath("events-2.csv"));
    EXPECT_TRUE(QFile::exists(target.filePath("V1_1.jpg")));
    EXPECT_TRUE(QFile::exists(target.filePath("V1_1-2.jpg")));
    // The last CSV field is the exported name, so each list points at its own copy.
    EXPECT_EQ(csvLines(second.csvFile).value(1).section(',', -1), "V1_1-2.jpg");
    EXPECT_EQ(csvLines(first.csvFile).value(1).section(',', -1), "V1_1.jpg");
}

TEST(EventExport, CsvFieldsAreQuotedAndNeverRunAsFormulas) {
    struct Case {
        const char *in, *out;
    } cases[] = {{"plain", "plain"},           {"a,b", "\"a,b\""},         {"say \"hi\"", "\"say \"\"hi\"\"\""},
                 {"two\nlines", "\"two\nlines\""}, {"=1+2", "'=1+2"},       {"+1", "'+1"},
                 {"-1", "'-1"},                {"@SUM(A1)", "'@SUM(A1)"},   {"=HYPERLINK(\"x\",1)", "\"'=HYPERLINK(\"\"x\"\",1)\""},
                 {"", ""}};
    // Covers quoting (comma, quote, newline), the apostrophe before a leading `=`, `+`, `-` or
    // `@`, and both at once: the prefixed HYPERLINK text still holds quotes, so it is quoted with
    // them doubled. The input is streamed to name a failing case.
    for (const Case &c : cases) EXPECT_EQ(vc::csvField(c.in), QString::fromUtf8(c.out)) << c.in;
}

TEST(EventExport, EachFileNotCopiedIsNamedWithItsReasonAndLeavesNothingHalfWritten) {
    QTemporaryDir source, target;
    const QString full = source.filePath("V1_full.avi"), locked = source.filePath("V1_locked.jpg");
    const QString fine = source.filePath("V1_fine.jpg"), gone = source.filePath("V1_gone.jpg");
    ASSERT_TRUE(vc::testing::writeClip(full, 20));
    ASSERT_TRUE(vc::testing::writeStill(locked));
    ASSERT_TRUE(vc::testing::writeStill(fine));
    // The disk fills up halfway through one copy; another file may not be read.
    const vc::FileCopier copier = [&](const QString &from, const QString &to) -> std::error_code {
        if (from == full) {
            QFile half(to);
            if (half.open(QIODevice::WriteOnly)) half.write(QByteArray(1000, 'x'));
            return std::make_error_code(std::errc::no_space_on_device);
        }
        if (from == locked) return std::make_error_code(std::errc::permission_denied);
        return vc::copyFileBytes(from, to);
    };
    // The rows run newest first, and the failures are expected in this same row order: full,
    // locked, gone.
    const vc::EventRows rows{row(EventKind::Recording, "2026-03-07 08:00:04.000", "1", "", full),
                             row(EventKind::Still, "2026-03-07 08:00:03.000", "1", "", locked),
                             row(EventKind::Still, "2026-03-07 08:00:02.000", "1", "", fine),
                             row(EventKind::Still, "2026-03-07 08:00:01.000", "1", "", gone)};
    // The empty argument takes the place of the progress callback, the parameter that the last
    // test fills.
    const vc::ExportResult result = vc::exportEvents(rows, target.path(), kKinds, {}, copier);

    // All four rows name a file, even the one that was never written.
    EXPECT_EQ(result.filesToCopy, 4);
    EXPECT_EQ(result.filesCopied, 1);
    ASSERT_EQ(result.failures.size(), 3);
    const struct {
        QString file;
        vc::CopyProblem problem;
    } expected[] = {{full, vc::CopyProblem::DiskFull}, {locked, vc::CopyProblem::Permission}, {gone, vc::CopyProblem::Missing}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(result.failures[i].file, expected[i].file);
        EXPECT_EQ(result.failures[i].problem, expected[i].problem) << i;
    }
    // Only what was copied whole, and the list.
    QStringList left = QDir(target.path()).entryList(QDir::Files | QDir::Hidden);
    left.sort();
    EXPECT_EQ(left, (QStringList{"V1_fine.jpg", "events.csv"}));
    const QStringList lines = csvLines(result.csvFile);
    ASSERT_EQ(lines.size(), 5);
    // The failed recording keeps its source path, followed by an empty Exported as field.
    EXPECT_TRUE(lines[1].endsWith(full + ",")) << lines[1].toStdString();
    EXPECT_TRUE(lines[3].endsWith(",V1_fine.jpg")) << lines[3].toStdString();

    // The message names every one of them with its reason.
    vc::ViewerTexts texts;
    // No `Lang` folder is created in the target directory.
    texts.load(target.filePath("Lang"));
    const QString outcome = vc::exportOutcome(result, texts);
    // The message begins with the copied text filled in with 1 copied of 4 and the absolute target
    // folder.
    EXPECT_TRUE(outcome.startsWith(texts("viewer_export_copied").arg(1).arg(4).arg(QDir(target.path()).absolutePath())))
        << outcome.toStdString();
    EXPECT_TRUE(outcome.contains(full + ": " + texts("viewer_export_disk_full")));
    EXPECT_TRUE(outcome.contains(locked + ": " + texts("viewer_export_permission")));
    EXPECT_TRUE(outcome.contains(gone + ": " + texts("viewer_export_missing")));
    EXPECT_TRUE(outcome.contains(result.csvFile));
}

TEST(EventExport, TheSystemsErrorsMapToTheReasonsAnOperatorIsTold) {
    const struct {
        std::errc error;
        vc::CopyProblem problem;
    } cases[] = {{std::errc::no_such_file_or_directory, vc::CopyProblem::Missing},
                 {std::errc::permission_denied, vc::CopyProblem::Permission},
                 {std::errc::operation_not_permitted, vc::CopyProblem::Permission},
                 {std::errc::read_only_file_system, vc::CopyProblem::Permission},
                 {std::errc::no_space_on_device, vc::CopyProblem::DiskFull},
                 {std::errc::file_too_large, vc::CopyProblem::DiskFull},
                 {std::errc::io_error, vc::CopyProblem::Other}};
    // The numeric error value is streamed so that a failing case can be identified.
    for (const auto &c : cases) EXPECT_EQ(vc::copyProblemOf(std::make_error_code(c.error)), c.problem) << int(c.error);
}

TEST(EventExport, ProgressCountsTheFilesAndAStopLeavesNoList) {
    QTemporaryDir source, target;
    vc::EventRows rows;
    for (int i = 0; i < 3; ++i) {
        const QString still = source.filePath(QStringLiteral("V1_%1.jpg").arg(i));
        ASSERT_TRUE(vc::testing::writeStill(still));
        rows << row(EventKind::Still, "2026-03-07 08:00:01.000", "1", "", still);
    }
    // A duplicated row is listed twice in the CSV, but its file is copied only once.
    rows << rows[0];  // chosen twice, copied once
    QList<QPair<int, int>> told;
    // The callback gets the files done so far and the total; returning true lets the export
    // continue.
    const auto all = vc::exportEvents(rows, target.filePath("all"), kKinds, [&](int done, int total) {
        told << qMakePair(done, total);
        return true;
    });
    // There is one call per distinct file, and the total is 3 rather than 4, because the duplicate
    // is not counted.
    EXPECT_EQ(told, (QList<QPair<int, int>>{{1, 3}, {2, 3}, {3, 3}}));
    EXPECT_EQ(all.filesCopied, 3);
    EXPECT_EQ(all.csvRows, 4);
    EXPECT_FALSE(all.stopped);

    // Returning false stops the export after the first copy: one file is copied, `stopped` is set,
    // and no CSV is written or named.
    const auto stopped = vc::exportEvents(rows, target.filePath("stopped"), kKinds, [](int, int) { return false; });
    EXPECT_TRUE(stopped.stopped);
    EXPECT_EQ(stopped.filesCopied, 1);
    EXPECT_TRUE(stopped.csvFile.isEmpty());
    EXPECT_FALSE(QFile::exists(target.filePath("stopped/events.csv")));
}
