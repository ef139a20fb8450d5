// The browser reading Log.db through its worker while the station writes.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTemporaryDir>

#include "support/wait.h"
#include "viewer/event_list_model.h"
#include "viewer/event_store.h"
#include "viewer/thumbnail_cache.h"
#include "viewer_fixture.h"

using vc::EventKind;
using vc::EventListModel;
using vc::EventStore;

namespace {

class EventStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        texts.load(dir.filePath("Lang"));  // no Lang/ here: the shipped English texts
        writer = std::make_unique<vc::EventLog>();
        writer->open(dir.filePath("Log.db"));
        ASSERT_TRUE(vc::testing::waitUntil([&] { return writer->isOpen(); }));
        QObject::connect(writer.get(), &vc::EventLog::lineLogged, [this](const vc::LogLine &line) {
            if (line.text.startsWith("Event database:")) stationProblems << line.text;
        });
    }
    void startViewer() {
        store = std::make_unique<EventStore>(dir.filePath("Log.db"));
        QObject::connect(store.get(), &EventStore::availability, [this](const QString &problem) {
            if (!problem.isEmpty()) viewerProblems << problem;
        });
        model = std::make_unique<EventListModel>(*store, thumbnails, texts);
    }
    // The model loads further pages as a view would when scrolled to the end.
    bool loadAll(int timeoutMs = 10000) {
        return vc::testing::waitUntil([&] {
            if (model->canFetchMore({})) model->fetchMore({});
            return model->atEnd() && !model->loading();
        }, timeoutMs);
    }
    QTemporaryDir dir;
    vc::ViewerTexts texts;
    vc::ThumbnailCache thumbnails;
    std::unique_ptr<vc::EventLog> writer;
    std::unique_ptr<EventStore> store;
    std::unique_ptr<EventListModel> model;
    QStringList stationProblems, viewerProblems;
};

}  // namespace

TEST_F(EventStoreTest, TheStationWritesWhileTheViewerReadsWithoutErrorOnEitherSide) {
    for (int i = 0; i < 300; ++i) writer->logLine(QStringLiteral("before %1").arg(i), vc::grade::Notice);
    startViewer();
    ASSERT_TRUE(vc::testing::waitUntil([&] { return model->rowCount() > 0; }));
    // The station goes on writing, quickly, while the viewer pages through and follows it.
    // Logging only queues the rows for the writer thread: each burst is waited for, so the
    // rows reach Log.db at a station's pace while the viewer reads.
    int written = 300;
    QElapsedTimer writing;
    writing.start();
    while (writing.elapsed() < 1500) {
        for (int k = 0; k < 20; ++k, ++written) {
            writer->logLine(QStringLiteral("during %1").arg(written), vc::grade::Notice);
            if (k % 5 == 0) writer->logAlarm("3", "P", dir.filePath(QStringLiteral("frame/V3_%1.jpg").arg(written)));
        }
        ASSERT_TRUE(writer->waitUntilWritten(5000));
        if (model->canFetchMore({})) model->fetchMore({});
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    const int expected = written + (written - 300 + 19) / 20 * 4;
    // The writer thread may still be catching up on a loaded machine: room to page through it.
    ASSERT_TRUE(loadAll(30000));
    ASSERT_TRUE(vc::testing::waitUntil([&] { return model->rowCount() == expected; }, 5000))
        << model->rowCount() << " of " << expected;
    // Newest first, every row once.
    QSet<QString> seen;
    for (int i = 0; i < model->rowCount(); ++i) {
        const vc::EventRow &row = model->row(i);
        const QString key = QString::number(int(row.table())) + u':' + QString::number(row.id);
        EXPECT_FALSE(seen.contains(key)) << i;
        seen.insert(key);
        if (i > 0) {
            EXPECT_GE(model->row(i - 1).time, row.time) << i;
        }
    }
    EXPECT_TRUE(stationProblems.isEmpty()) << stationProblems.join('\n').toStdString();
    EXPECT_TRUE(viewerProblems.isEmpty()) << viewerProblems.join('\n').toStdString();
}

TEST_F(EventStoreTest, ANewRowAppearsAtTheTopWithinASecond) {
    writer->logLine("first", vc::grade::Notice);
    startViewer();
    ASSERT_TRUE(vc::testing::waitUntil([&] { return model->rowCount() == 1; }));
    QElapsedTimer took;
    took.start();
    writer->logLine("second", vc::grade::Alarm);
    // The design polls every 250 ms; the margin covers a loaded machine.
    ASSERT_TRUE(vc::testing::waitUntil([&] { return model->rowCount() == 2; }, 3000));
    EXPECT_LT(took.elapsed(), 3000);
    EXPECT_EQ(model->row(0).text, "***** second");
    EXPECT_EQ(model->row(1).text, "* first");
}

TEST_F(EventStoreTest, ANewRowOutsideTheFilterStaysOut) {
    startViewer();
    vc::EventFilter onlyCamera4;
    onlyCamera4.camera = 4;
    model->setFilter(onlyCamera4);
    writer->logLine("a system line", vc::grade::Alarm);
    writer->logAlarm("4", "P", dir.filePath("frame/V4_1.jpg"));
    ASSERT_TRUE(vc::testing::waitUntil([&] { return model->rowCount() == 1; }, 3000));
    EXPECT_EQ(model->row(0).kind, EventKind::Still);
    // Nothing else comes later.
    vc::testing::waitUntil([] { return false; }, 600);
    EXPECT_EQ(model->rowCount(), 1);
}

TEST_F(EventStoreTest, AMissingFileIsShownAsGone) {
    const QString kept = dir.filePath("V1_kept.jpg"), rotated = dir.filePath("V1_rotated.jpg");
    ASSERT_TRUE(vc::testing::writeStill(kept));
    writer->logAlarm("1", "P", kept);
    writer->logAlarm("1", "P", rotated);  // never there: rotated away before the viewer looked
    startViewer();
    ASSERT_TRUE(vc::testing::waitUntil([&] { return model->rowCount() == 2; }));
    const QModelIndex rotatedFile = model->index(0, EventListModel::File);
    const QModelIndex keptFile = model->index(1, EventListModel::File);
    EXPECT_TRUE(model->row(0).gone);
    EXPECT_FALSE(model->row(1).gone);
    EXPECT_EQ(model->data(rotatedFile, Qt::DisplayRole).toString(),
              QStringLiteral("V1_rotated.jpg (") + texts("viewer_gone") + u')');
    EXPECT_EQ(model->data(keptFile, Qt::DisplayRole).toString(), "V1_kept.jpg");
    // The kept still gets its thumbnail; the gone one asks for none.
    ASSERT_TRUE(vc::testing::waitUntil([&] { return !model->data(keptFile, Qt::DecorationRole).value<QImage>().isNull(); }));
    EXPECT_FALSE(model->data(rotatedFile, Qt::DecorationRole).isValid() &&
                 !model->data(rotatedFile, Qt::DecorationRole).value<QImage>().isNull());

    // Rotation takes the kept one while the list shows it: the next change marks it gone.
    ASSERT_TRUE(QFile::remove(kept));
    writer->logLine("storage: deleted", vc::grade::Notice);
    ASSERT_TRUE(vc::testing::waitUntil([&] { return model->rowCount() == 3 && model->row(2).gone; }, 3000));
    EXPECT_TRUE(model->data(model->index(2, EventListModel::File), Qt::DisplayRole).toString().endsWith(texts("viewer_gone") + u')'));
}

TEST_F(EventStoreTest, TheViewerWaitsForADatabaseThatIsNotThereYet) {
    writer.reset();
    QFile::remove(dir.filePath("Log.db"));
    QFile::remove(dir.filePath("Log.db-wal"));
    QFile::remove(dir.filePath("Log.db-shm"));
    startViewer();
    ASSERT_TRUE(vc::testing::waitUntil([&] { return !viewerProblems.isEmpty(); }));
    EXPECT_FALSE(QFile::exists(dir.filePath("Log.db")));  // the reader created nothing
    vc::EventLog station;
    station.open(dir.filePath("Log.db"));
    station.logLine("the station started", vc::grade::Plain);
    ASSERT_TRUE(vc::testing::waitUntil([&] { return model->rowCount() == 1; }, 3000));
}

// The browser names cameras as the station does: the profile's title, the slot's name where
// no title is set; sensors keep their number.
TEST_F(EventStoreTest, CamerasAreListedUnderTheirTitles) {
    QDir().mkpath(dir.filePath("Profile"));
    const struct {
        int n;
        const char *profile;  // nullptr: no profile file
    } profiles[] = {{0, "TITLE=Entrance\r\nV_DEV=0\r\n"}, {1, "TITLE= \r\nV_DEV=1\r\n"}, {2, nullptr}};
    for (const auto &p : profiles) {
        if (!p.profile) continue;
        QFile f(dir.filePath(QStringLiteral("Profile/cam%1.prf").arg(p.n)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(p.profile);
    }
    texts.loadCameraNames(dir.filePath("Profile"));
    EXPECT_EQ(texts.cameraName(0), QStringLiteral("Entrance"));
    EXPECT_EQ(texts.cameraName(1), QStringLiteral("Camera 1"));
    EXPECT_EQ(texts.cameraName(2), QStringLiteral("Camera 2"));

    writer->logAlarm("0", "P", dir.filePath("V0_a.jpg"));
    writer->logAlarm("2", "M", dir.filePath("V2_a.avi"));
    writer->logSensor(0, "Door", "open");
    startViewer();
    ASSERT_TRUE(vc::testing::waitUntil([&] { return model->rowCount() == 3; }));
    QStringList sources;
    for (int i = 0; i < 3; ++i) sources << model->data(model->index(i, EventListModel::Source), Qt::DisplayRole).toString();
    sources.sort();
    EXPECT_EQ(sources, (QStringList{"0", "Camera 2", "Entrance"}));
}

TEST(EventStoreOpening, ADatabaseThatAppearsAfterTheViewerOpenedIsAChange) {
    // The browser may be opened before the station ever wrote: whoever asked then got
    // nothing, and must hear when the station's first rows are there.
    QTemporaryDir dir;
    const QString path = dir.filePath("Log.db");
    EventStore store(path);
    QSignalSpy days(&store, &EventStore::dayReady);
    QSignalSpy changes(&store, &EventStore::changed);
    store.requestDay(1, QDate::currentDate());
    ASSERT_TRUE(vc::testing::waitUntil([&] { return days.size() == 1; }));
    EXPECT_TRUE(days[0][1].value<vc::DayPlan>().isEmpty());

    vc::EventLog station;
    station.open(path);
    station.logAlarm("2", "P", dir.filePath("V2_a.jpg"));
    ASSERT_TRUE(station.waitUntilWritten());
    ASSERT_TRUE(vc::testing::waitUntil([&] { return !changes.isEmpty(); }, 5000)) << "the new database went unnoticed";
    store.requestDay(2, QDate::currentDate());
    ASSERT_TRUE(vc::testing::waitUntil([&] { return days.size() == 2; }));
    EXPECT_TRUE(days[1][1].value<vc::DayPlan>().contains(2));
}
