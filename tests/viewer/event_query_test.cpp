/*
 * Tests `EventQuery` against a `Log.db` written by the fixture's `StationWriter`: ten rows over
 * two days, spread across the system, camera and sensor tables. `page` filters by camera, kind,
 * minimum grade, text and time range and lists rows newest first, continuing from a cursor.
 * `newer` returns the rows written after a set of per-table row ids. `recordingBefore` and
 * `cameraDay` look up camera rows. `open` must refuse missing, non-database and table-less files.
 * `label` reduces each row to one word so that whole lists can be compared as string lists.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "support/wait.h"
#include "eventlog/event_query.h"
#include "viewer_fixture.h"

using vc::EventFilter;
using vc::EventKind;
using vc::EventQuery;
using vc::EventRow;
using vc::EventRows;

namespace {

// Only the day of the month and the time of day vary across the fixture's moments.
QDateTime at(int day, int h, int m, int s = 0) { return QDateTime(QDate(2026, 3, day), QTime(h, m, s)); }

// A name for each fixture row: the text of a system line, a file's base name, a sensor's name.
QString label(const EventRow &row) {
    switch (row.kind) {
    case EventKind::System: return row.text.section(u' ', 1, 1);
    case EventKind::Still:
    // `completeBaseName` drops only the last extension, e.g. `V1_260307_080001.jpg` gives
    // `V1_260307_080001`.
    case EventKind::Recording: return QFileInfo(row.file).completeBaseName();
    case EventKind::Sensor: return row.text;
    }
    return {};
}

QStringList labels(const EventRows &rows) {
    QStringList out;
    for (const EventRow &row : rows) out << label(row);
    return out;
}

// Nine events over two days; three share one moment to test the order of ties.
class EventQueryTest : public ::testing::Test {
protected:
    // Each `station.at` sets the moment for the log calls after it. The last three rows share day
    // 8 at 07:00, and `kAll` fixes their tie order: the two system lines, the later-written first,
    // then the still.
    void SetUp() override {
        vc::testing::StationWriter station(dir.filePath("Log.db"));
        auto &log = station.log();
        station.at(at(7, 8, 0));
        log.logLine("motion-on-1", vc::grade::Alarm);
        station.at(at(7, 8, 0, 1));
        log.logAlarm("1", "P", dir.filePath("frame/V1_260307_080001.jpg"));
        station.at(at(7, 8, 0, 2));
        log.logAlarm("1", "M", dir.filePath("video/V1_260307_080002.avi"));
        station.at(at(7, 9, 0));
        log.logLine("started", vc::grade::Plain);
        station.at(at(7, 9, 30));
        log.logSensor(2, "Back door", "opened");
        station.at(at(7, 10, 0));
        log.logLine("upload 100% of x_y failed", vc::grade::Warning);
        station.at(at(7, 11, 0));
        // Alarm and Warning pass `minGrade` 3 in the cases below, while Plain, Trace, Minor and
        // Notice do not.
        log.logLine("1000 frames kept xzy", vc::grade::Trace);
        station.at(at(8, 7, 0));
        log.logAlarm("2", "P", dir.filePath("frame/V2_260308_070000.jpg"));
        log.logLine("lost-2", vc::grade::Minor);
        log.logLine("same-moment", vc::grade::Notice);
        // Logging only queues the rows, so all of them must be written before the query opens the
        // file.
        ASSERT_TRUE(log.waitUntilWritten());
        ASSERT_TRUE(query.open(dir.filePath("Log.db")));
    }
    QTemporaryDir dir;
    EventQuery query;
};

// The whole fixture newest first across all three tables, the result every unfiltered query must
// give.
const QStringList kAll{"same-moment", "lost-2",  "V2_260308_070000", "1000", "upload", "Back door",
                       "started",     "V1_260307_080002", "V1_260307_080001", "motion-on-1"};

}  // namespace

TEST_F(EventQueryTest, FiltersSelectTheirRowsNewestFirst) {
    struct Case {
        const char *what;
        // Changes a default-constructed filter, so each case starts from the same unfiltered
        // state.
        std::function<void(EventFilter &)> set;
        QStringList expected;
    } cases[] = {
        {"everything", [](EventFilter &) {}, kAll},
        {"camera 1", [](EventFilter &f) { f.camera = 1; }, {"V1_260307_080002", "V1_260307_080001"}},
        {"camera 2", [](EventFilter &f) { f.camera = 2; }, {"V2_260308_070000"}},
        {"a camera without rows", [](EventFilter &f) { f.camera = 5; }, {}},
        {"stills", [](EventFilter &f) { f.system = f.recordings = f.sensors = false; },
         {"V2_260308_070000", "V1_260307_080001"}},
        {"recordings", [](EventFilter &f) { f.system = f.stills = f.sensors = false; }, {"V1_260307_080002"}},
        {"sensors", [](EventFilter &f) { f.system = f.stills = f.recordings = false; }, {"Back door"}},
        {"no kind", [](EventFilter &f) { f.system = f.stills = f.recordings = f.sensors = false; }, {}},
        {"system lines of grade 3 and up", [](EventFilter &f) { f.stills = f.recordings = f.sensors = false; f.minGrade = 3; },
         {"upload", "motion-on-1"}},
        {"grade 3 and up leaves other kinds", [](EventFilter &f) { f.minGrade = 3; },
         {"V2_260308_070000", "upload", "Back door", "V1_260307_080002", "V1_260307_080001", "motion-on-1"}},
        {"text in a sensor name, any case", [](EventFilter &f) { f.text = "BACK"; }, {"Back door"}},
        {"text in a sensor remark", [](EventFilter &f) { f.text = "opened"; }, {"Back door"}},
        {"text in a file name", [](EventFilter &f) { f.text = "V2_"; }, {"V2_260308_070000"}},
        {"a percent sign is no wildcard", [](EventFilter &f) { f.text = "100%"; }, {"upload"}},
        {"an underscore is no wildcard", [](EventFilter &f) { f.text = "x_y"; }, {"upload"}},
        {"a quote is plain text", [](EventFilter &f) { f.text = "'; DROP TABLE System; --"; }, {}},
        {"one day", [](EventFilter &f) { f.from = at(8, 0, 0); f.to = at(9, 0, 0); },
         {"same-moment", "lost-2", "V2_260308_070000"}},
        {"an hour, its end excluded", [](EventFilter &f) { f.from = at(7, 9, 0); f.to = at(7, 10, 0); },
         {"Back door", "started"}},
        {"camera, kind and text together",
         [](EventFilter &f) { f.camera = 1; f.recordings = false; f.text = "V1"; }, {"V1_260307_080001"}},
    };
    for (const Case &c : cases) {
        EventFilter filter;
        c.set(filter);
        // A limit of 100 exceeds the ten rows, so one page without a cursor is the whole filtered
        // list.
        EXPECT_EQ(labels(query.page(filter, std::nullopt, 100)), c.expected) << c.what;
        // `lastError` must stay empty even for the quote case, which shows the text is matched as
        // data.
        EXPECT_TRUE(query.lastError().isEmpty()) << c.what << ": " << query.lastError().toStdString();
    }
    // The quoted text was only looked for: the tables are all there.
    EXPECT_EQ(labels(query.page(EventFilter{}, std::nullopt, 100)), kAll);
}

TEST_F(EventQueryTest, PagesJoinIntoTheWholeListAcrossTies) {
    for (int size : {1, 2, 3, 4}) {
        for (int camera : {-1, 1}) {
            EventFilter filter;
            filter.camera = camera;
            const EventRows whole = query.page(filter, std::nullopt, 100);
            EventRows joined;
            std::optional<vc::EventCursor> after;
            // The guard ends the loop if a cursor ever fails to advance, so a bug makes the test
            // fail rather than hang.
            for (int guard = 0; guard < 20; ++guard) {
                const EventRows page = query.page(filter, after, size);
                joined += page;
                // A short page ends the list; a full last page costs one more request, which comes
                // back empty.
                if (page.size() < size) break;
                // With size 1, each of the three tied day-8 rows is its own page, so the cursor
                // must order rows beyond their time or rows would repeat or be skipped.
                after = page.last().cursor();
            }
            EXPECT_EQ(labels(joined), labels(whole)) << "page size " << size << ", camera " << camera;
        }
    }
}

TEST_F(EventQueryTest, NewerGivesTheRowsWrittenSinceWhereverTheyAreListed) {
    const vc::RowIds seen = query.lastRowIds();
    // Six system lines, three camera rows and one sensor row, counted from the fixture.
    EXPECT_EQ(seen.system, 6);
    EXPECT_EQ(seen.camera, 3);
    EXPECT_EQ(seen.sensor, 1);
    EXPECT_TRUE(query.newer(EventFilter{}, seen, 100).isEmpty());
    {
        // The second writer is destroyed at the closing brace, before `newer` reads.
        vc::testing::StationWriter station(dir.filePath("Log.db"));
        // The newest moment again: a still of the same millisecond is listed below the
        // system lines already read, and a clock set back lists a line far down.
        station.at(at(8, 7, 0));
        station.log().logAlarm("2", "P", dir.filePath("frame/V2_late.jpg"));
        station.at(at(7, 8, 30));
        station.log().logLine("clock-set-back", vc::grade::Notice);
        station.at(at(9, 6, 0));
        station.log().logLine("next-day", vc::grade::Notice);
    }
    // Rows are picked by row id above those seen, in any table, then listed newest first: day 9,
    // then the day-8 still, then the line stamped back on day 7.
    EXPECT_EQ(labels(query.newer(EventFilter{}, seen, 100)), (QStringList{"next-day", "V2_late", "clock-set-back"}));
    EventFilter stills;
    stills.system = stills.recordings = stills.sensors = false;
    // The kind filter applies to `newer` as it does to `page`.
    EXPECT_EQ(labels(query.newer(stills, seen, 100)), QStringList{"V2_late"});
    EXPECT_TRUE(query.newer(EventFilter{}, query.lastRowIds(), 100).isEmpty());
}

TEST_F(EventQueryTest, RowsCarryTheirColumns) {
    const EventRows all = query.page(EventFilter{}, std::nullopt, 100);
    // Indexes follow `kAll`: 5 is the sensor, 7 the recording and 9 the motion line.
    const EventRow &sensor = all[5];
    EXPECT_EQ(sensor.kind, EventKind::Sensor);
    EXPECT_EQ(sensor.source, "2");
    EXPECT_EQ(sensor.remark, "opened");
    EXPECT_EQ(sensor.time, "2026-03-07 09:30:00.000");
    // `timeCode` is the time's digits without separators or milliseconds.
    EXPECT_EQ(sensor.timeCode, "20260307093000");
    const EventRow &motion = all[9];
    EXPECT_EQ(motion.grade, 5);
    EXPECT_EQ(motion.text, "***** motion-on-1");
    EXPECT_EQ(all[7].kind, EventKind::Recording);
    EXPECT_EQ(all[7].file, dir.filePath("video/V1_260307_080002.avi"));
    EXPECT_EQ(all[7].source, "1");
}

TEST_F(EventQueryTest, ARecordingIsFoundForAStill) {
    // Camera 1's recording at 08:00:02 precedes 08:00:06. At 08:00:01 it is still ahead, and
    // camera 2 has only a still, so both later calls find nothing.
    const auto found = query.recordingBefore("1", "2026-03-07 08:00:06.000");
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(label(*found), "V1_260307_080002");
    EXPECT_FALSE(query.recordingBefore("1", "2026-03-07 08:00:01.000").has_value());
    EXPECT_FALSE(query.recordingBefore("2", "2026-03-09 00:00:00.000").has_value());
}

TEST_F(EventQueryTest, TheDayHoldsItsCameraRowsOldestFirst) {
    // Each day's stills and recordings come oldest first; a day without any gives an empty list.
    EXPECT_EQ(labels(query.cameraDay(QDate(2026, 3, 7))), (QStringList{"V1_260307_080001", "V1_260307_080002"}));
    EXPECT_EQ(labels(query.cameraDay(QDate(2026, 3, 8))), (QStringList{"V2_260308_070000"}));
    EXPECT_TRUE(query.cameraDay(QDate(2026, 3, 9)).isEmpty());
}

TEST(EventQueryOpen, AMissingOrForeignFileIsNotOpened) {
    QTemporaryDir dir;
    EventQuery query;
    QString error;
    EXPECT_FALSE(query.open(dir.filePath("Log.db"), &error));
    EXPECT_FALSE(error.isEmpty());
    // Opening must fail without creating the missing file.
    EXPECT_FALSE(QFile::exists(dir.filePath("Log.db")));  // a reader never creates it
    QFile junk(dir.filePath("junk.db"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(4096, 'x'));
    junk.close();
    // 4096 bytes of 'x' are not a database, so opening fails.
    EXPECT_FALSE(query.open(dir.filePath("junk.db"), &error));
    // The station creates the file, then its tables: in between there is nothing to read.
    QFile empty(dir.filePath("empty.db"));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    // A zero-length file is refused with this specific message.
    EXPECT_FALSE(query.open(dir.filePath("empty.db"), &error));
    EXPECT_EQ(error, "the event tables are missing");
}
