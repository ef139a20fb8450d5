// The event browser's window as an operator uses it: what the still panel and the player
// show for the selected row, and its export.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QItemSelectionModel>
#include <QProgressBar>
#include <QStatusBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

#include "support/wait.h"
#include "viewer/clip_player.h"
#include "viewer/day_strip.h"
#include "viewer/day_view.h"
#include "viewer/event_list_model.h"
#include "viewer/export_dialog.h"
#include "viewer/filter_bar.h"
#include "viewer/picture_view.h"
#include "viewer/viewer_window.h"
#include "viewer_fixture.h"

using vc::EventKind;

namespace {

// Each test gets a fresh temporary program folder whose Log.db is written through the station's
// EventLog; the window exists only after open(), so rows logged before it are already in the
// database when the browser first reads it.
class ViewerWindowTest : public ::testing::Test {
protected:
    // Loaded here because the window is handed these texts when open() constructs it.
    void SetUp() override { texts.load(dir.filePath("Lang")); }
    // Call after logging the rows a test needs; nothing is shown until then.
    void open() {
        window = std::make_unique<vc::ViewerWindow>(vc::ProgramFolders::at(dir.path()), texts);
        window->show();
    }
    // The row of `camera`'s event of `kind`; -1 when the list has none.
    int rowOf(EventKind kind, const QString &camera) const {
        // Scans only the rows the model holds now, so callers first wait for the expected
        // rowCount.
        for (int i = 0; i < window->model().rowCount(); ++i)
            if (window->model().row(i).kind == kind && window->model().row(i).source == camera) return i;
        // A test that then selects -1 selects nothing.
        return -1;
    }
    // A still of one flat colour, logged as `camera`'s.
    QString still(int camera, QColor colour) {
        // Camera 4 gives V4_still.jpg in the test folder; a second call for the same camera
        // overwrites that file.
        const QString file = dir.filePath(QStringLiteral("V%1_still.jpg").arg(camera));
        EXPECT_TRUE(vc::testing::writeStill(file, colour));
        // Logged with kind code P and the camera number as text as its source; the tests find this
        // row as EventKind::Still with that source.
        station.log().logAlarm(QString::number(camera), "P", file);
        return file;
    }
    QString recording(int camera) {
        const QString file = dir.filePath(QStringLiteral("V%1_clip.avi").arg(camera));
        // Ten frames at the fixture's default 25 fps: about 0.4 s, frames grey from 20 to 110.
        EXPECT_TRUE(vc::testing::writeClip(file, 10));
        // The M row is the one rowOf finds as EventKind::Recording.
        station.log().logAlarm(QString::number(camera), "M", file);
        return file;
    }
    // The stills are one flat colour, so the centre pixel stands for the whole picture.
    static QColor centre(const QImage &image) { return image.pixelColor(image.width() / 2, image.height() / 2); }
    // Always waits the full ms, as the condition never holds; used to give a late answer time to
    // arrive before checking that it was ignored.
    void pause(int ms) {
        vc::testing::waitUntil([] { return false; }, ms);
    }

    // Declared first so it exists before station opens Log.db inside it and is destroyed last,
    // after the window and the station writer.
    QTemporaryDir dir;
    // Its destructor puts the clock back from any test time set through at().
    vc::testing::StationWriter station{dir.filePath("Log.db")};
    vc::ViewerTexts texts;
    // Null until open(); some tests reset it early to close the window while its work still runs.
    std::unique_ptr<vc::ViewerWindow> window;
};

}  // namespace

TEST_F(ViewerWindowTest, AStillArrivingAfterTheSelectionMovedOnIsNotShown) {
    still(4, Qt::red);
    recording(0);
    open();
    ASSERT_TRUE(vc::testing::waitUntil([&] { return window->model().rowCount() == 2; }));
    const int stillRow = rowOf(EventKind::Still, "4"), clipRow = rowOf(EventKind::Recording, "0");
    // The operator goes past the camera 4 still to the camera 0 recording before its picture is read.
    window->table().selectRow(stillRow);
    // No events are processed between the two selections, so any answer for the still can only
    // arrive after the selection has moved on.
    window->table().selectRow(clipRow);
    ASSERT_TRUE(vc::testing::waitUntil([&] { return window->player().framesShown() > 0; }));
    // Time for a late still answer to land, so the null check below would catch it.
    pause(300);
    EXPECT_TRUE(window->still().image().isNull()) << "a camera 4 still beside a camera 0 recording";
    EXPECT_EQ(window->player().file(), dir.filePath("V0_clip.avi"));

    // Back on the still: its own picture.
    window->table().selectRow(stillRow);
    ASSERT_TRUE(vc::testing::waitUntil([&] { return !window->still().image().isNull(); }));
    // Qt::red is 255, 0, 0; with JPEG loss the centre's red still stays above 180.
    EXPECT_GT(centre(window->still().image()).red(), 180);
}

TEST_F(ViewerWindowTest, AFilterThatHidesTheSelectedStillClearsThePanel) {
    still(4, Qt::red);
    recording(0);
    open();
    ASSERT_TRUE(vc::testing::waitUntil([&] { return window->model().rowCount() == 2; }));
    window->table().selectRow(rowOf(EventKind::Still, "4"));
    ASSERT_TRUE(vc::testing::waitUntil([&] { return !window->still().image().isNull(); }));

    vc::EventFilter camera0;
    camera0.camera = 0;
    window->model().setFilter(camera0);
    // With camera 0 only, the still goes and the recording stays; one row with loading finished
    // means the new filter is in place.
    ASSERT_TRUE(vc::testing::waitUntil([&] { return window->model().rowCount() == 1 && !window->model().loading(); }));
    pause(200);
    EXPECT_TRUE(window->still().image().isNull());
    // The remaining recording was never selected, so the player must hold no file either.
    EXPECT_TRUE(window->player().file().isEmpty()) << window->player().file().toStdString();
}

TEST_F(ViewerWindowTest, ASystemLineShowsNeitherTheLastStillNorItsRecording) {
    still(4, Qt::red);
    recording(4);
    station.log().logLine("something else", vc::grade::Notice);
    open();
    ASSERT_TRUE(vc::testing::waitUntil([&] { return window->model().rowCount() == 3; }));
    window->table().selectRow(rowOf(EventKind::Still, "4"));
    // The still's recording is being looked for when the operator moves to the system line.
    window->table().selectRow(rowOf(EventKind::System, ""));
    // Time for the still's pending work to finish; none of its answers may reach the panels once a
    // system line is selected.
    pause(500);
    EXPECT_TRUE(window->still().image().isNull());
    EXPECT_TRUE(window->player().file().isEmpty()) << window->player().file().toStdString();
}

TEST_F(ViewerWindowTest, AnExportShowsItsProgressAndOutcomeWhileTheStationWrites) {
    for (int camera = 1; camera <= 3; ++camera) still(camera, Qt::green);
    recording(2);
    station.log().logLine("a line without a file", vc::grade::Notice);
    open();
    // Three stills, one recording and one line make five rows.
    ASSERT_TRUE(vc::testing::waitUntil([&] { return window->model().rowCount() == 5; }));
    window->table().selectAll();
    // The station goes on writing; the list grows above the selection.
    QTimer writing;
    QObject::connect(&writing, &QTimer::timeout, [&] { station.log().logLine("still running", vc::grade::Notice); });
    // A new line every 20 ms while the copy runs; the CSV must still list only the five rows
    // selected before it.
    writing.start(20);
    const QString target = dir.filePath("export");
    vc::ExportDialog *dialog = window->exportSelection(target);
    ASSERT_TRUE(dialog->isVisible());
    ASSERT_TRUE(vc::testing::waitUntil([&] { return !dialog->running(); }, 10000));
    writing.stop();

    // Four files to copy, the three stills and the recording; the line without a file adds none.
    EXPECT_EQ(dialog->progressBar().maximum(), 4);
    EXPECT_EQ(dialog->progressBar().value(), 4);
    QStringList copied = QDir(target).entryList(QDir::Files);
    copied.sort();
    // Each file keeps its own name in the target folder, beside events.csv.
    EXPECT_EQ(copied, (QStringList{"V1_still.jpg", "V2_clip.avi", "V2_still.jpg", "V3_still.jpg", "events.csv"}));
    QFile csv(QDir(target).filePath("events.csv"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    EXPECT_EQ(csv.readAll().count("\r\n"), 6);  // the heading and the five rows selected
    const QString outcome = dialog->outcome();
    // The outcome's first line is the copied text filled as 4 of 4 files copied to the target.
    EXPECT_EQ(outcome.section(u'\n', 0, 0), texts("viewer_export_copied").arg(4).arg(4).arg(target));
    EXPECT_TRUE(outcome.contains(QDir(target).filePath("events.csv")));
    // Nothing failed, so no not-copied text may appear.
    EXPECT_FALSE(outcome.contains(texts("viewer_export_not_copied")));
}

TEST_F(ViewerWindowTest, ClosingTheExportOrTheWindowWhileFilesAreCopiedStopsIt) {
    // Sixty files of 1 MiB, 60 MiB in all, so copying is still running when the dialog is closed.
    const QByteArray megabyte(1 << 20, 'v');
    for (int i = 0; i < 60; ++i) {
        const QString file = dir.filePath(QStringLiteral("V1_%1.avi").arg(i));
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(megabyte);
        out.close();
        // Logged as camera 1 recordings; the bytes are no real clip, only something to copy.
        station.log().logAlarm("1", "M", file);
    }
    open();
    ASSERT_TRUE(vc::testing::waitUntil([&] {
        // The model may hold fewer rows than the database until fetchMore is called; fetching
        // until all 60 are in makes selectAll cover every file.
        if (window->model().canFetchMore({})) window->model().fetchMore({});
        return window->model().rowCount() == 60;
    }));
    window->table().selectAll();
    vc::ExportDialog *dialog = window->exportSelection(dir.filePath("closed"));
    QPointer<vc::ExportDialog> watched(dialog);
    dialog->close();  // deletes itself; the copying thread goes on a moment longer
    // The QPointer becomes null once the dialog is deleted, so this waits for that deletion.
    ASSERT_TRUE(vc::testing::waitUntil([&] { return watched.isNull(); }));
    pause(1000);
    const QStringList closed = QDir(dir.filePath("closed")).entryList(QDir::Files | QDir::Hidden);
    EXPECT_LT(closed.size(), 60);
    // A stopped export must leave no CSV.
    EXPECT_FALSE(closed.contains("events.csv"));
    for (const QString &name : closed) EXPECT_FALSE(name.endsWith(".part")) << name.toStdString();

    // The window closes while another export runs: it stops after its current file.
    window->exportSelection(dir.filePath("window"));
    // Destroying the window while the second export runs; 200 ms later fewer than 60 files and no
    // .part file may be there.
    window.reset();
    pause(200);
    const QStringList left = QDir(dir.filePath("window")).entryList(QDir::Files | QDir::Hidden);
    EXPECT_LT(left.size(), 60);
    for (const QString &name : left) EXPECT_FALSE(name.endsWith(".part")) << name.toStdString();
}

TEST_F(ViewerWindowTest, WhatTheDayTabPicksLetsTheListsRowGo) {
    still(4, Qt::red);
    still(1, Qt::green);
    open();
    ASSERT_TRUE(vc::testing::waitUntil([&] { return window->model().rowCount() == 2; }));
    const int red = rowOf(EventKind::Still, "4");
    window->table().selectRow(red);
    ASSERT_TRUE(vc::testing::waitUntil([&] { return !window->still().image().isNull(); }));
    // A click on camera 1's mark in the day tab.
    emit window->dayView().stillRequested(window->model().row(rowOf(EventKind::Still, "1")));
    ASSERT_TRUE(vc::testing::waitUntil([&] { return centre(window->still().image()).green() > 180; }));
    // Choosing from the day tab clears the list's current row, so selecting the red row again is a
    // real change and must bring its still back.
    EXPECT_FALSE(window->table().selectionModel()->currentIndex().isValid());
    // Back in the list, the same row as before shows its own still again.
    window->table().selectRow(red);
    ASSERT_TRUE(vc::testing::waitUntil([&] { return centre(window->still().image()).red() > 180; }));
}

namespace {

// What the operator was doing, each while the station went on writing.
enum class Doing { Nothing, ChangingTheCameraWhilePlaying, Exporting, LookingAtTheDay };

// Runs the same scenario once for each Doing value, with the fixture's folder and helpers.
class WhileTheStationWrites : public ViewerWindowTest, public ::testing::WithParamInterface<Doing> {};

}  // namespace

TEST_P(WhileTheStationWrites, TheBrowserLivesAndItsDayTabFollows) {
    still(1, Qt::green);
    recording(1);
    recording(2);
    open();
    // One still and two recordings, cameras 1 and 2.
    ASSERT_TRUE(vc::testing::waitUntil([&] { return window->model().rowCount() == 3; }));
    int written = 0;
    QTimer writing;  // slower than the browser's look at the database: each write is seen
    QObject::connect(&writing, &QTimer::timeout, [&] {
        // Written 0 gives camera 3, 1 gives camera 4, and so on, with names V_0.jpg, V_1.jpg; the
        // files themselves are never created.
        station.log().logAlarm(QString::number(3 + written % 2), "P", dir.filePath(QStringLiteral("V_%1.jpg").arg(written)));
        ++written;
    });
    // Five writes at 400 ms take about two seconds, inside the 5000 ms wait below.
    writing.start(400);
    switch (GetParam()) {
    case Doing::Nothing: break;
    case Doing::ChangingTheCameraWhilePlaying:
        window->table().selectRow(rowOf(EventKind::Recording, "1"));
        window->player().play();
        pause(900);
        // Index 0 is all cameras and index k + 1 camera k, so 3 picks camera 2 while camera 1's
        // recording plays.
        window->filterBar().findChild<QComboBox *>()->setCurrentIndex(3);  // camera 2
        break;
    case Doing::Exporting:
        window->table().selectAll();
        window->exportSelection(dir.filePath("export"));
        break;
    case Doing::LookingAtTheDay: window->tabs().setCurrentIndex(1); break;
    }
    // Until the fifth write has been made, whatever the operator is doing.
    ASSERT_TRUE(vc::testing::waitUntil([&] { return written >= 5; }, 5000));
    // Cameras 1 and 2 recorded, 3 and 4 have stills since: one strip each.
    ASSERT_TRUE(vc::testing::waitUntil([&] { return window->dayView().plan().keys() == QList<int>({1, 2, 3, 4}); }, 3000));
    // Exactly one DayStrip widget per camera in the plan.
    EXPECT_EQ(window->dayView().findChildren<vc::DayStrip *>().size(), 4);
}

// Indexes the names by the enum's value, so the array must keep the enum's order.
std::string nameOf(const ::testing::TestParamInfo<Doing> &info) {
    static const char *names[] = {"Nothing", "ChangingTheCameraWhilePlaying", "Exporting", "LookingAtTheDay"};
    return names[int(info.param)];
}

// Four instances, one for each Doing, named by nameOf.
INSTANTIATE_TEST_SUITE_P(Doing, WhileTheStationWrites,
                         ::testing::Values(Doing::Nothing, Doing::ChangingTheCameraWhilePlaying, Doing::Exporting,
                                           Doing::LookingAtTheDay),
                         nameOf);
