#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "viewer/event_export.h"
#include "viewer_fixture.h"

using vc::EventKind;
using vc::EventRow;

namespace {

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
    QStringList lines = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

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
    const vc::EventRows rows{system,
                             row(EventKind::Still, "2026-03-07 08:00:01.000", "1", "", still),
                             row(EventKind::Recording, "2026-03-07 08:00:02.000", "1", "", clip),
                             row(EventKind::Still, "2026-03-07 08:00:04.000", "1", "", source.filePath("gone.jpg")),
                             sensor};
    const QString out = target.filePath("export");  // made when missing
    const vc::ExportResult result = vc::exportEvents(rows, out, kKinds);

    EXPECT_EQ(result.filesCopied, 2);
    EXPECT_EQ(result.filesGone, 1);
    EXPECT_TRUE(result.failures.isEmpty()) << result.failures.join('\n').toStdString();
    EXPECT_EQ(result.csvRows, 5);
    EXPECT_EQ(result.csvFile, QDir(out).filePath("events.csv"));
    QFile a(still), b(QDir(out).filePath("V1_260307_080001.jpg"));
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    EXPECT_EQ(a.readAll(), b.readAll());
    EXPECT_EQ(QFileInfo(QDir(out).filePath("V1_260307_080002.avi")).size(), QFileInfo(clip).size());

    const QStringList lines = csvLines(result.csvFile);
    ASSERT_EQ(lines.size(), 6);
    EXPECT_EQ(lines[0], "Time,Kind,Camera or sensor,Grade,Message,File,Exported as");
    EXPECT_EQ(lines[1], "2026-03-07 08:00:00,System,,5,\"***** motion on 1, \"\"front\"\"\",,");
    EXPECT_EQ(lines[2], "2026-03-07 08:00:01,Still,1,,," + still + ",V1_260307_080001.jpg");
    EXPECT_EQ(lines[3], "2026-03-07 08:00:02,Recording,1,,," + clip + ",V1_260307_080002.avi");
    EXPECT_EQ(lines[4], "2026-03-07 08:00:04,Still,1,,," + source.filePath("gone.jpg") + ",");
    EXPECT_EQ(lines[5], "2026-03-07 08:00:03,Sensor,2,,Back door: opened,,");
}

TEST(EventExport, ASecondExportIntoTheSameFolderOverwritesNothing) {
    QTemporaryDir source, target;
    const QString still = source.filePath("V1_1.jpg");
    ASSERT_TRUE(vc::testing::writeStill(still));
    const vc::EventRows rows{row(EventKind::Still, "2026-03-07 08:00:01.000", "1", "", still)};
    const auto first = vc::exportEvents(rows, target.path(), kKinds);
    ASSERT_TRUE(vc::testing::writeStill(still, Qt::blue));  // the same name, another picture
    const auto second = vc::exportEvents(rows, target.path(), kKinds);
    EXPECT_EQ(first.csvFile, target.filePath("events.csv"));
    EXPECT_EQ(second.csvFile, target.filePath("events-2.csv"));
    EXPECT_TRUE(QFile::exists(target.filePath("V1_1.jpg")));
    EXPECT_TRUE(QFile::exists(target.filePath("V1_1-2.jpg")));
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
    for (const Case &c : cases) EXPECT_EQ(vc::csvField(c.in), QString::fromUtf8(c.out)) << c.in;
}
