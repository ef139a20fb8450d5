// The console's event list: the event browser's filters over HTTPS, keyset pages, thumbnails
// of stills by their row only and only from inside the log folder, for viewers as for admins.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include "eventlog/event_log.h"
#include "web_fixture.h"

namespace vc {
namespace {

using testing::WebAnswer;
using testing::WebFixture;
using testing::waitUntil;

// The body is parsed as a JSON object; a body that is not one gives an empty object, so the
// lookups below read as null or empty instead of failing.
QJsonObject jsonOf(const WebAnswer &a) { return QJsonDocument::fromJson(a.body).object(); }

// What a list holds, by a name for each row: a file's name, or a system line's text.
QStringList names(const QJsonObject &page) {
    // Rows come in the order the API returns them, which the filter cases expect to be newest
    // first.
    QStringList out;
    for (const QJsonValue &v : page.value("events").toArray()) {
        const QJsonObject e = v.toObject();
        // Stills and recordings carry "file". System and sensor rows are named by "text", so the
        // sensor row shows as "zebra door".
        out << (e.contains("file") ? e.value("file").toString() : e.value("text").toString());
    }
    return out;
}

// A console with a log of our own: stills of cameras 0 and 1, a recording, graded lines, and
// files outside the log folder that rows point at.
class EventsPages : public ::testing::Test {
protected:
    // Runs before each test, so every test starts from the same fixed log. An ASSERT failure here
    // stops the test before its body runs.
    void SetUp() override {
        ASSERT_FALSE(f.station.logFolder().isEmpty());
        // The paths below append "frame" and "video" straight onto this string, so the folder
        // string is expected to end with a separator.
        log = f.station.logFolder();
        QDir().mkpath(log + "frame");
        QDir().mkpath(log + "video");
        stillAt(log + "frame/P0_a.jpg", Qt::red);
        stillAt(log + "frame/P1_b.jpg", Qt::green);
        stillAt(log + "frame/P0_c.jpg", Qt::blue);
        // This still lies outside the log folder, and a symlink inside the folder points at it.
        // Both rows are listed like any other, but their thumbnails must be refused.
        stillAt(f.station.dir.filePath("outside.jpg"), Qt::yellow);
        QFile::link(f.station.dir.filePath("outside.jpg"), log + "frame/P0_link.jpg");
        // The recording's bytes are not a real video. The list and the thumbnail refusal only need
        // its row and file name.
        QFile video(log + "video/V1_rec.avi");
        ASSERT_TRUE(video.open(QIODevice::WriteOnly));
        video.write("not decoded by the list");
        video.close();
        // The order of these calls fixes the newest-first order in every expected list. The seven
        // still, recording and sensor rows are P0_a, P1_b, V1_rec, P0_c, outside, P0_link and the
        // sensor line.
        EventLog &events = f.station.station->log();
        events.logLine("zebra crossing watched", grade::Notice);
        events.logAlarm("0", "P", log + "frame/P0_a.jpg");
        events.logLine("ZEBRA alarm one", grade::Error);
        events.logAlarm("1", "P", log + "frame/P1_b.jpg");
        events.logAlarm("1", "M", log + "video/V1_rec.avi");
        events.logLine("zebra alarm two", grade::Alarm);
        events.logAlarm("0", "P", log + "frame/P0_c.jpg");
        events.logAlarm("0", "P", f.station.dir.filePath("outside.jpg"));
        events.logAlarm("0", "P", log + "frame/P0_link.jpg");
        events.logSensor(2, "zebra door", "opened");
        // The sensor line is logged last, so the test takes its appearance as the sign that the
        // earlier rows are listed too. The wait polls the API for up to 10 s.
        ASSERT_TRUE(waitUntil([this] { return names(list("kind=sensor")).size() == 1; }, 10000));
    }

    // Makes a solid 640×480 JPEG. An ASSERT inside a helper returns only from the helper; gtest
    // still records the fatal failure.
    static void stillAt(const QString &path, Qt::GlobalColor colour) {
        QImage image(640, 480, QImage::Format_RGB32);
        image.fill(colour);
        ASSERT_TRUE(image.save(path, "JPEG"));
    }

    // Uses the admin client unless another is given. The query is appended as it stands, so
    // callers percent-encode values themselves. EXPECT rather than ASSERT lets a refused request
    // return its parsed body.
    QJsonObject list(const QString &query, testing::WebClient *client = nullptr) {
        const WebAnswer a = (client ? client : f.admin.get())->get("/api/events?" + query);
        EXPECT_EQ(a.status, 200) << query.toStdString() << ": " << a.text().toStdString();
        return jsonOf(a);
    }

    // The row of the still or recording with this file name.
    qint64 rowOf(const QString &file) {
        // Searches up to 200 still and recording rows, the largest limit the API accepts. It
        // returns -1 when no row has that file name.
        for (const QJsonValue &v : list("kind=still,recording&limit=200").value("events").toArray())
            if (v.toObject().value("file").toString() == file) return v.toObject().value("row").toInteger();
        return -1;
    }

    // Supplies the station with its log, and the admin, viewer and anonymous clients every test
    // uses.
    WebFixture f;
    // The log folder path is also checked for absence in pages and JSON, so that no answer exposes
    // the station's file paths.
    QString log;
};

TEST_F(EventsPages, TheFiltersOfTheEventBrowser) {
    // The rows were all logged today. A range of today keeps them, a range from tomorrow or up to
    // yesterday lists nothing, and "from" also takes a time of day.
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    const QString tomorrow = QDate::currentDate().addDays(1).toString(Qt::ISODate);
    const QString yesterday = QDate::currentDate().addDays(-1).toString(Qt::ISODate);
    // kind may be repeated or comma-separated. text matches regardless of case ("ZEBRA" by
    // "zebra") and also matches a still's file name. grade=4 keeps the four- and five-marker lines
    // and drops the one-marker line. Stills outside the log folder are still listed.
    const struct {
        QString query;
        QStringList expected;  // newest first
    } cases[] = {
        {"kind=still&camera=0", {"P0_link.jpg", "outside.jpg", "P0_c.jpg", "P0_a.jpg"}},
        {"kind=still&kind=recording&camera=1", {"V1_rec.avi", "P1_b.jpg"}},
        {"kind=recording", {"V1_rec.avi"}},
        // System lines as the log keeps them: their grade's marker first.
        {"kind=system&text=zebra", {"***** zebra alarm two", "**** ZEBRA alarm one", "* zebra crossing watched"}},
        {"kind=system&text=zebra&grade=4", {"***** zebra alarm two", "**** ZEBRA alarm one"}},
        {"kind=system&text=zebra+alarm&grade=5", {"***** zebra alarm two"}},  // a form's '+' is a space
        {"kind=sensor,system&text=door", {"zebra door"}},
        {"kind=still&text=P1_", {"P1_b.jpg"}},
        {"kind=recording&from=" + today + "&to=" + today, {"V1_rec.avi"}},
        {"kind=recording&from=" + tomorrow, {}},
        {"kind=recording&to=" + yesterday, {}},
        {"kind=still&camera=1&from=" + today + "T00:00", {"P1_b.jpg"}},
    };
    // Each query is compared as a whole list, so both the order of the rows and any extra or
    // missing row fail the case.
    for (const auto &c : cases) EXPECT_EQ(names(list(c.query)), c.expected) << c.query.toStdString();
}

// Each bad field is refused twice: by the API as a 400 whose error starts with the field's name
// and a colon, and by the HTML page as a 400 with a bad notice.
TEST_F(EventsPages, AFilterThatMakesNoSenseIsRefusedSayingWhich) {
    const struct {
        const char *query, *field;
    } cases[] = {{"camera=16", "camera"},         {"camera=one", "camera"},   {"kind=video", "kind"},
                 {"grade=6", "grade"},            {"grade=-1", "grade"},      {"from=2026-13-01", "from"},
                 {"to=yesterday", "to"},          {"after=1,2", "after"},     {"after=3,1,2026-01-01 00:00:00.000", "after"},
                 {"limit=0", "limit"},            {"limit=201", "limit"}};
    // The bounds are shown by their neighbours. limit 0 and 201 are refused while 200 works
    // elsewhere. grade -1 and 6 are refused while 4 and 5 work. Camera 16 is refused while 0 and 1
    // work.
    for (const auto &c : cases) {
        const WebAnswer a = f.admin->get(QStringLiteral("/api/events?") + QLatin1String(c.query));
        EXPECT_EQ(a.status, 400) << c.query;
        EXPECT_TRUE(jsonOf(a).value("error").toString().startsWith(QLatin1String(c.field) + ':')) << a.text().toStdString();
        const WebAnswer page = f.admin->get(QStringLiteral("/events?") + QLatin1String(c.query));
        EXPECT_EQ(page.status, 400) << c.query;
        EXPECT_TRUE(page.text().contains("class=\"notice bad\"")) << c.query;
    }
    // Text of 201 characters is refused.
    const WebAnswer longText = f.admin->get("/api/events?text=" + QString(201, u'x'));
    EXPECT_EQ(longText.status, 400);
}

TEST_F(EventsPages, PagesFollowEachOtherByKeyWithoutGapOrRepeat) {
    // A limit of 200 holds all seven rows on one page, which gives the reference order the paged
    // runs must match.
    const QStringList everything = names(list("kind=still,recording,sensor&limit=200"));
    ASSERT_EQ(everything.size(), 7);
    // Limit 1 gives a page per row, 3 and 6 end on a partial page, and 7 checks that an exact fit
    // ends without an empty extra page.
    for (int limit : {1, 3, 6, 7}) {
        QStringList paged;
        QString after;
        int pages = 0;
        for (;;) {
            // The "next" key contains commas and may hold other reserved characters, so it is
            // percent-encoded before it goes back as "after".
            const QJsonObject page = list(QStringLiteral("kind=still,recording,sensor&limit=%1").arg(limit) +
                                          (after.isEmpty() ? QString() : "&after=" + QUrl::toPercentEncoding(after)));
            paged += names(page);
            ++pages;
            // A null "next" marks the last page; the guard below stops a key that never ends.
            if (page.value("next").isNull()) break;
            after = page.value("next").toString();
            ASSERT_LT(pages, 20);
        }
        EXPECT_EQ(paged, everything) << "limit " << limit;
        // The page count is ceil(7 / limit). Limit 3 gives (7 + 2) / 3 = 3, limit 6 gives 2 and
        // limit 7 gives 1, so the last page must carry a null "next".
        EXPECT_EQ(pages, (everything.size() + limit - 1) / limit) << "limit " << limit;
    }
    // The page itself links its older page, the filters kept.
    const WebAnswer first = f.admin->get("/events?kind=still&limit=2");
    EXPECT_EQ(first.status, 200);
    EXPECT_TRUE(first.text().contains("rel=\"next\"")) << first.text().toStdString();
    EXPECT_TRUE(first.text().contains("kind=still&amp;limit=2&amp;after=1%2C")) << first.text().toStdString();
}

// The page is read as a viewer, so these links are open to viewers as well as admins.
TEST_F(EventsPages, ThePageShowsThumbnailsAndLinksRecordingsToTheirPlayback) {
    const WebAnswer page = f.viewer->get("/events?camera=1&kind=still&kind=recording");
    ASSERT_EQ(page.status, 200);
    // Thumbnails and playback are addressed by row number, never by file path.
    EXPECT_TRUE(page.text().contains(QStringLiteral("src=\"/thumb/%1.jpg\"").arg(rowOf("P1_b.jpg"))));
    EXPECT_TRUE(page.text().contains(QStringLiteral("href=\"/play/%1\"").arg(rowOf("V1_rec.avi"))));
    EXPECT_FALSE(page.text().contains(log)) << "no path of the station's files";
    // The form shows what was asked.
    EXPECT_TRUE(page.text().contains("value=\"recording\" checked"));
    EXPECT_FALSE(page.text().contains("value=\"system\" checked"));
    // The API gives the same playback link as the page, and its JSON holds no path of the log
    // folder either.
    const QJsonObject api = list("camera=1&kind=recording", f.viewer.get());
    EXPECT_EQ(api.value("events").toArray().at(0).toObject().value("play").toString(),
              QStringLiteral("/play/%1").arg(rowOf("V1_rec.avi")));
    EXPECT_FALSE(QString::fromUtf8(QJsonDocument(api).toJson()).contains(log));
}

TEST_F(EventsPages, AThumbnailIsServedByItsRowAndOnlyFromInsideTheLogFolder) {
    // Read as a viewer, while the refusals below are read as an admin, so a refusal is not down to
    // permissions.
    const WebAnswer inside = f.viewer->get(QStringLiteral("/thumb/%1.jpg").arg(rowOf("P0_a.jpg")));
    ASSERT_EQ(inside.status, 200) << inside.text().toStdString();
    EXPECT_EQ(inside.header("Content-Type"), "image/jpeg");
    QImage thumb;
    ASSERT_TRUE(thumb.loadFromData(inside.body, "JPEG"));
    // The 640×480 still comes back at a quarter of each side, 160×120.
    EXPECT_EQ(thumb.size(), QSize(160, 120));
    // JPEG colours drift, so the centre pixel of the red still is only checked as strongly red and
    // weakly green.
    const QRgb middle = thumb.pixel(80, 60);
    EXPECT_GT(qRed(middle), 200);
    EXPECT_LT(qGreen(middle), 60);
    // Asked again (from the cache) the same picture.
    EXPECT_EQ(f.viewer->get(QStringLiteral("/thumb/%1.jpg").arg(rowOf("P0_a.jpg"))).body, inside.body);

    const struct {
        QString path;
        int status;
    } cases[] = {
        // Refused as if there were no such row: a row naming a file elsewhere, a link in the
        // log folder to elsewhere.
        {QStringLiteral("/thumb/%1.jpg").arg(rowOf("outside.jpg")), 404},
        {QStringLiteral("/thumb/%1.jpg").arg(rowOf("P0_link.jpg")), 404},
        {QStringLiteral("/thumb/%1.jpg").arg(rowOf("V1_rec.avi")), 404},    // a recording has no still
        {QStringLiteral("/thumb/999999.jpg"), 404},
        {QStringLiteral("/thumb/..%2Foutside.jpg"), 400},                  // no path reaches a file
        {QStringLiteral("/thumb/-1.jpg"), 404},
    };
    for (const auto &c : cases) {
        const WebAnswer a = f.admin->get(c.path);
        EXPECT_EQ(a.status, c.status) << c.path.toStdString() << ": " << a.text().toStdString();
        // No refusal may carry an image content type, whatever its status.
        EXPECT_NE(a.header("Content-Type"), "image/jpeg") << c.path.toStdString();
    }
}

// A guest gets 401 from the API, but the HTML page and the thumbnail send it to the login page
// with a 303.
TEST_F(EventsPages, ViewersReadEventsAndGuestsDoNot) {
    EXPECT_EQ(f.viewer->get("/events").status, 200);
    EXPECT_EQ(f.viewer->get("/api/events").status, 200);
    EXPECT_EQ(f.anonymous->get("/api/events").status, 401);
    for (const QString &path : {QStringLiteral("/events"), QStringLiteral("/thumb/%1.jpg").arg(rowOf("P0_a.jpg"))}) {
        const WebAnswer page = f.anonymous->get(path);
        EXPECT_EQ(page.status, 303) << path.toStdString();
        EXPECT_TRUE(page.header("Location").startsWith("/login")) << path.toStdString();
    }
}

}  // namespace
}  // namespace vc
