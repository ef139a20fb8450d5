/*
 * Checks how a day's event rows become a picture of recorded time. `planDay` groups rows by camera
 * number into recording spans and still marks, and flags files that no longer exist. `DayStrip`
 * turns a click at a horizontal position into a request to play a recording or show a still.
 * `DayView` reads an `EventStore` over a `Log.db` that a `StationWriter` keeps filling, and
 * rebuilds one strip per camera after each write.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <utime.h>

#include "support/wait.h"
#include "viewer/day_spans.h"
#include "viewer/day_strip.h"
#include "viewer/day_view.h"
#include "viewer/event_store.h"
#include "viewer_fixture.h"

using vc::EventKind;
using vc::EventRow;

namespace {

// Sets only kind, source, time and file; every other field keeps its default.
EventRow cameraRow(EventKind kind, const QString &camera, const QString &time, const QString &file) {
    EventRow r;
    r.kind = kind;
    r.source = camera;
    r.time = time;
    r.file = file;
    return r;
}

// Sets both the access and the modification time to whole seconds, so any milliseconds of `t` are
// dropped.
void setLastWrite(const QString &file, const QDateTime &t) {
    const struct utimbuf times{t.toSecsSinceEpoch(), t.toSecsSinceEpoch()};
    ::utime(QFile::encodeName(file).constData(), &times);
}

// Every helper time falls on the same day as the rows' time strings, so span bounds compare equal
// to them.
QDateTime at(int h, int m, int s = 0) { return QDateTime(QDate(2026, 3, 7), QTime(h, m, s)); }

}  // namespace

TEST(DayPlan, SpansEndAtTheFilesLastWriteAndGoneOnesAreMarked) {
    QTemporaryDir dir;
    // Only `first` and `still` are created; `second` and the camera 3 still never exist on disk,
    // so they stand for rotated-away files.
    const QString first = dir.filePath("V1_a.avi"), second = dir.filePath("V1_b.avi"), still = dir.filePath("V1_a.jpg");
    for (const QString &f : {first, still}) {
        QFile file(f);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // The last write of 08:05 becomes the end of the 08:00 recording's span.
    setLastWrite(first, at(8, 5));
    const vc::DayPlan plan = vc::planDay({
        cameraRow(EventKind::Recording, "1", "2026-03-07 08:00:00.000", first),
        cameraRow(EventKind::Still, "1", "2026-03-07 08:00:01.000", still),
        cameraRow(EventKind::Recording, "1", "2026-03-07 09:00:00.000", second),  // rotated away
        cameraRow(EventKind::Still, "3", "2026-03-07 10:00:00.000", dir.filePath("V3_gone.jpg")),
        cameraRow(EventKind::Recording, "x", "2026-03-07 10:00:00.000", first),  // not a camera number
    });
    // The row with source "x" is dropped, so cameras 1 and 3 are the only keys.
    ASSERT_EQ(plan.keys(), (QList<int>{1, 3}));
    const vc::CameraDay &one = plan[1];
    ASSERT_EQ(one.spans.size(), 2);
    EXPECT_EQ(one.spans[0].start, at(8, 0));
    EXPECT_EQ(one.spans[0].end, at(8, 5));
    EXPECT_FALSE(one.spans[0].row.gone);
    EXPECT_EQ(one.spans[1].start, at(9, 0));
    EXPECT_EQ(one.spans[1].end, at(9, 1));  // a gone file: a short span, drawn grey
    EXPECT_TRUE(one.spans[1].row.gone);
    ASSERT_EQ(one.marks.size(), 1);
    EXPECT_FALSE(one.marks[0].gone);
    ASSERT_EQ(plan[3].marks.size(), 1);
    EXPECT_TRUE(plan[3].marks[0].gone);
}

TEST(DayPlan, ARecordingEndsWhereTheNextOneStarts) {
    const vc::DayPlan plan = vc::planDay({
        cameraRow(EventKind::Recording, "2", "2026-03-07 08:00:00.000", "/nowhere/a.avi"),
        cameraRow(EventKind::Recording, "2", "2026-03-07 08:00:20.000", "/nowhere/b.avi"),
    });
    // The first file does not exist, yet its span ends at the next recording's start, 20 seconds
    // on, rather than a full minute later as the other gone file's does.
    EXPECT_EQ(plan[2].spans[0].end, at(8, 0, 20));
}

TEST(DayStrip, AClickPlaysTheRecordingUnderItFromThatMomentOrPicksAStill) {
    vc::CameraDay day;
    day.camera = "1";
    EventRow recording = cameraRow(EventKind::Recording, "1", "2026-03-07 06:00:00.000", "/x/V1_a.avi");
    day.spans.append(vc::RecordedSpan{at(6, 0), at(12, 0), recording});
    day.marks.append(cameraRow(EventKind::Still, "1", "2026-03-07 18:00:00.000", "/x/V1_b.jpg"));
    vc::DayStrip strip(QDate(2026, 3, 7), day);
    strip.resize(2400, 30);  // 100 pixels an hour
    QSignalSpy play(&strip, &vc::DayStrip::playRequested);
    QSignalSpy still(&strip, &vc::DayStrip::stillRequested);

    // At 100 pixels an hour, x = 900 is 09:00, three hours into the 06:00 recording, so the
    // expected offset is 3 × 3600 × 1000 ms.
    QTest::mouseClick(&strip, Qt::LeftButton, {}, QPoint(900, 15));  // 09:00
    ASSERT_EQ(play.size(), 1);
    EXPECT_EQ(play[0][0].value<EventRow>().file, "/x/V1_a.avi");
    EXPECT_EQ(play[0][1].toLongLong(), 3 * 3600 * 1000);

    // x = 1802 is 18:01.2, just beside the still's mark, and it still picks that still.
    QTest::mouseClick(&strip, Qt::LeftButton, {}, QPoint(1802, 15));  // next to the 18:00 still
    ASSERT_EQ(still.size(), 1);
    EXPECT_EQ(still[0][0].value<EventRow>().file, "/x/V1_b.jpg");

    QTest::mouseClick(&strip, Qt::LeftButton, {}, QPoint(1500, 15));  // 15:00: nothing there
    EXPECT_EQ(play.size(), 1);
    EXPECT_EQ(still.size(), 1);
}

namespace {

// Today's stills and recordings of some cameras in a Log.db, and the day view reading it.
class DayViewTest : public ::testing::Test {
protected:
    void SetUp() override { texts.load(dir.filePath("Lang")); }
    // Each alarm logs a still ("P") and a recording ("M") under a fresh running number, so no two
    // alarms share a file name; the files themselves are never written.
    void alarm(int camera) {
        const QString name = QStringLiteral("V%1_%2").arg(camera).arg(++alarms);
        station.log().logAlarm(QString::number(camera), "P", dir.filePath(name + ".jpg"));
        station.log().logAlarm(QString::number(camera), "M", dir.filePath(name + ".avi"));
    }
    // Sorted, so the comparison does not depend on the order of the view's children.
    QStringList strips() const {
        QStringList names;
        for (const vc::DayStrip *strip : view->findChildren<vc::DayStrip *>()) names << strip->objectName();
        names.sort();
        return names;
    }
    QTemporaryDir dir;
    vc::testing::StationWriter station{dir.filePath("Log.db")};
    vc::ViewerTexts texts;
    int alarms = 0;
    std::unique_ptr<vc::EventStore> store;
    std::unique_ptr<vc::DayView> view;
};

}  // namespace

TEST_F(DayViewTest, OpeningShowsTheDayOfEveryCameraWithoutWaitingForTheStation) {
    for (int camera : {0, 1, 4}) alarm(camera);
    store = std::make_unique<vc::EventStore>(dir.filePath("Log.db"));
    view = std::make_unique<vc::DayView>(*store, texts);
    // Nothing is written from here on: the first plan must come by itself.
    ASSERT_TRUE(vc::testing::waitUntil([&] { return strips().size() == 3; }, 3000)) << strips().join(' ').toStdString();
    // Strips are named after camera numbers, camera 0 included.
    EXPECT_EQ(strips(), (QStringList{"DayStrip0", "DayStrip1", "DayStrip4"}));
    EXPECT_EQ(view->plan().keys(), (QList<int>{0, 1, 4}));
}

TEST_F(DayViewTest, TheStripsAreBuiltAgainWhileTheStationGoesOnWriting) {
    alarm(1);
    store = std::make_unique<vc::EventStore>(dir.filePath("Log.db"));
    view = std::make_unique<vc::DayView>(*store, texts);
    // Each write of the station asks for today's plan again; the old strips make way for
    // the new ones however many times that happens, also while a plan is being computed.
    for (int camera = 2; camera <= 6; ++camera) {
        alarm(camera);
        // Cameras 1 to `camera` each have one alarm, so the view must show exactly `camera`
        // strips.
        ASSERT_TRUE(vc::testing::waitUntil([&] { return view->plan().contains(camera) && strips().size() == camera; }, 5000))
            << camera << ": " << strips().join(' ').toStdString();
    }
    // Twenty alarms 30 ms apart trigger new plans while earlier ones may still be computing. The
    // final plan must still hold all twenty marks of camera 7.
    for (int k = 0; k < 20; ++k) {
        alarm(7);
        vc::testing::waitUntil([] { return false; }, 30);
    }
    ASSERT_TRUE(vc::testing::waitUntil([&] { return view->plan().value(7).marks.size() == 20 && strips().size() == 7; }, 5000));
}
