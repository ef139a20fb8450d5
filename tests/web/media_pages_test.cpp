// Live pictures and recordings through the console: the grid and its state, the MJPEG stream,
// the admins' switches acting on the station, a recording played as MP4 and downloaded as
// recorded, and a Camera row pointing outside the log folder refused.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkCookie>
#include <QSslSocket>
#include <QTemporaryDir>
#include <sqlite3.h>

#include "camera/camera_slot.h"
#include "camera/camera_slots.h"
#include "media_recordings.h"
#include "web_fixture.h"

namespace vc {
namespace {

using testing::quickCamera;
using testing::waitUntil;
using testing::WebAnswer;
using testing::WebClient;
using testing::WebFixture;

// A never-ending answer read over TLS with `client`'s session: the head and what came of
// the body until `enough` says so or the time is up.
struct StreamRead {
    // The head stops before the blank line. The body is what followed it when reading stopped.
    // Both stay empty when the TLS handshake fails.
    QByteArray head, body;
};

// A raw socket is used because the answer never ends, so a client that waits for the full body
// would not return. The client's session cookies are copied into the request by hand.
StreamRead readStream(WebFixture &f, WebClient &client, const QString &path,
                      const std::function<bool(const QByteArray &body)> &enough, int timeoutMs = 10000) {
    QByteArray cookie;
    for (const QNetworkCookie &c : client.manager().cookieJar()->cookiesForUrl(client.url(path)))
        cookie += c.name() + '=' + c.value();
    QSslSocket s;
    // The fixture's certificate is not checked.
    s.setPeerVerifyMode(QSslSocket::VerifyNone);
    s.connectToHostEncrypted(QStringLiteral("127.0.0.1"), f.port);
    StreamRead r;
    if (!s.waitForEncrypted(5000)) return r;
    // A hand-written HTTP/1.1 request; the socket closes when it goes out of scope.
    s.write("GET " + path.toUtf8() + " HTTP/1.1\r\nHost: 127.0.0.1\r\nCookie: " + cookie + "\r\n\r\n");
    QByteArray all;
    // Accumulates what arrives and asks `enough` only once the headers are complete. The result of
    // the wait is not checked: on timeout the caller judges what came.
    waitUntil([&] {
        all += s.readAll();
        const qsizetype end = all.indexOf("\r\n\r\n");
        return end >= 0 && enough(all.mid(end + 4));
    }, timeoutMs);
    const qsizetype end = all.indexOf("\r\n\r\n");
    r.head = all.left(end);
    // Without a complete head, the body is empty.
    r.body = end >= 0 ? all.mid(end + 4) : QByteArray();
    return r;
}

// The JPEGs of a multipart body.
QList<QByteArray> jpegParts(const QByteArray &body) {
    QList<QByteArray> parts;
    qsizetype at = 0;
    const QByteArray key = "Content-Length: ";
    while ((at = body.indexOf(key, at)) >= 0) {
        const qsizetype headEnd = body.indexOf("\r\n\r\n", at);
        if (headEnd < 0) break;
        const int length = body.mid(at + key.size(), headEnd - at - key.size()).toInt();
        if (headEnd + 4 + length > body.size()) break;
        parts << body.mid(headEnd + 4, length);
        at = headEnd + 4 + length;
    }
    return parts;
}

// Picks the n-th entry of the cameras array. The array also holds cameras that are not set up, so
// index 5 exists with configured false.
QJsonObject cameraState(WebClient &client, int n) {
    const WebAnswer a = client.get(QStringLiteral("/api/cameras"));
    return QJsonDocument::fromJson(a.body).object()[QStringLiteral("cameras")].toArray()[n].toObject();
}

TEST(LivePages, TheGridShowsEachCameraWithItsStateAndSwitchesForAdminsOnly) {
    WebFixture f({quickCamera(), quickCamera()});
    // Waits until camera 1 has a signal, so both tiles have something to show.
    ASSERT_TRUE(waitUntil([&] { return cameraState(*f.viewer, 1)[QStringLiteral("signal")].toBool(); }, 10000));
    const WebAnswer admin = f.admin->get(QStringLiteral("/live"));
    const WebAnswer viewer = f.viewer->get(QStringLiteral("/live"));
    ASSERT_EQ(admin.status, 200);
    ASSERT_EQ(viewer.status, 200);
    // Admins and viewers get the same tiles, only for set-up cameras, with the script served as a
    // file and none inline.
    for (const WebAnswer *a : {&admin, &viewer}) {
        EXPECT_TRUE(a->text().contains(QLatin1String("src=\"/live/0.mjpg\"")));
        EXPECT_TRUE(a->text().contains(QLatin1String("src=\"/live/1.mjpg\"")));
        EXPECT_FALSE(a->text().contains(QLatin1String("/live/2.mjpg"))) << "a camera not set up has no tile";
        EXPECT_TRUE(a->text().contains(QLatin1String("src=\"/static/live.js\"")));
        EXPECT_FALSE(a->text().contains(QLatin1String("<script>"))) << "no inline script";
    }
    // Only the admin's page carries the arm and record forms.
    EXPECT_TRUE(admin.text().contains(QLatin1String("action=\"/api/cameras/0/arm\"")));
    EXPECT_TRUE(admin.text().contains(QLatin1String("action=\"/api/cameras/1/record\"")));
    EXPECT_FALSE(viewer.text().contains(QLatin1String("/api/cameras/0/arm")));
    EXPECT_EQ(f.viewer->get(QStringLiteral("/live/1")).status, 200);
    EXPECT_EQ(f.viewer->get(QStringLiteral("/live/16")).status, 404);
    EXPECT_EQ(f.viewer->get(QStringLiteral("/static/live.js")).status, 200);
    EXPECT_EQ(f.viewer->get(QStringLiteral("/static/play.js")).status, 200);

    const QJsonObject c0 = cameraState(*f.viewer, 0);
    EXPECT_EQ(c0[QStringLiteral("title")].toString(), QStringLiteral("C0"));
    EXPECT_TRUE(c0[QStringLiteral("configured")].toBool());
    EXPECT_EQ(c0[QStringLiteral("armed")].toBool(), f.station.cameras().slot(0).armed());
    EXPECT_FALSE(cameraState(*f.viewer, 5)[QStringLiteral("configured")].toBool());
    EXPECT_EQ(f.anonymous->get(QStringLiteral("/api/cameras")).status, 401);
}

TEST(LivePages, TheMjpegStreamGivesTheCamerasChangingPictures) {
    WebFixture f({quickCamera()});
    // Reads until three whole pictures have come and the first differs from the last, or 10 s have
    // passed.
    const StreamRead r = readStream(f, *f.viewer, QStringLiteral("/live/0.mjpg"), [](const QByteArray &body) {
        const auto parts = jpegParts(body);
        return parts.size() >= 3 && parts.first() != parts.last();
    });
    EXPECT_TRUE(r.head.startsWith("HTTP/1.1 200")) << r.head.toStdString();
    EXPECT_TRUE(r.head.contains("Content-Type: multipart/x-mixed-replace; boundary=vcframe"));
    const auto parts = jpegParts(r.body);
    ASSERT_GE(parts.size(), 3);
    for (const QByteArray &p : parts) EXPECT_TRUE(p.startsWith("\xff\xd8") && p.endsWith("\xff\xd9"));
    EXPECT_NE(parts.first(), parts.last()) << "the picture is live";
    // One picture at a time, as a large grid asks for them: each the camera's next.
    const WebAnswer one = f.viewer->get(QStringLiteral("/live/0.jpg?i=1"));
    const WebAnswer two = f.viewer->get(QStringLiteral("/live/0.jpg?i=2"));
    ASSERT_EQ(one.status, 200);
    EXPECT_EQ(one.header("Content-Type"), "image/jpeg");
    EXPECT_TRUE(one.body.startsWith("\xff\xd8") && one.body.endsWith("\xff\xd9"));
    EXPECT_NE(one.body, two.body);
    // A guest's single picture is a 3xx redirect.
    EXPECT_EQ(f.anonymous->get(QStringLiteral("/live/0.jpg")).status / 100, 3) << "to the login";
    // Without a session, no picture.
    const StreamRead refused = readStream(f, *f.anonymous, QStringLiteral("/live/0.mjpg"),
                                          [](const QByteArray &) { return false; }, 1500);
    EXPECT_FALSE(refused.head.startsWith("HTTP/1.1 200")) << refused.head.toStdString();
    EXPECT_TRUE(jpegParts(refused.body).isEmpty());
}

TEST(LivePages, AnAdminsSwitchesActOnTheStationAndNobodyElses) {
    WebFixture f({quickCamera()});
    CameraSlot &slot = f.station.cameras().slot(0);
    struct Case {
        const char *what, *on;
        bool armed;
    };
    // Off, on, on again and off: arming twice in a row must leave the camera armed, and each
    // answer must report the new state.
    for (const Case &c : {Case{"arm", "0", false}, Case{"arm", "1", true}, Case{"arm", "1", true}, Case{"arm", "0", false}}) {
        const WebAnswer a = f.admin->post(QStringLiteral("/api/cameras/0/%1").arg(QLatin1String(c.what)),
                                          {{QStringLiteral("on"), QLatin1String(c.on)}});
        ASSERT_EQ(a.status, 200) << a.text().toStdString();
        EXPECT_EQ(QJsonDocument::fromJson(a.body).object()[QStringLiteral("armed")].toBool(), c.armed);
        EXPECT_EQ(slot.armed(), c.armed);
    }
    WebAnswer a = f.admin->post(QStringLiteral("/api/cameras/0/record"), {{QStringLiteral("on"), QStringLiteral("1")}});
    ASSERT_EQ(a.status, 200) << a.text().toStdString();
    EXPECT_TRUE(slot.recording());
    // The record switch acts on the slot at once, but the API's tile state is polled because it
    // may follow a little later.
    EXPECT_TRUE(waitUntil([&] { return cameraState(*f.viewer, 0)[QStringLiteral("recording")].toBool(); }, 5000))
        << "the tiles' state follows";
    a = f.admin->post(QStringLiteral("/api/cameras/0/record"), {{QStringLiteral("on"), QStringLiteral("0")}});
    EXPECT_FALSE(slot.recording());

    const bool before = slot.armed();
    // A viewer's post is refused with 403, and so is an admin's post sent without its CSRF token;
    // neither changes the slot.
    EXPECT_EQ(f.viewer->post(QStringLiteral("/api/cameras/0/arm"), {{QStringLiteral("on"), before ? "0" : "1"}}).status, 403);
    EXPECT_EQ(f.admin->post(QStringLiteral("/api/cameras/0/arm"), {{QStringLiteral("on"), before ? "0" : "1"}}, false).status, 403)
        << "no CSRF token";
    EXPECT_EQ(slot.armed(), before);
    EXPECT_EQ(f.admin->post(QStringLiteral("/api/cameras/0/arm"), {{QStringLiteral("on"), QStringLiteral("2")}}).status, 400);
    // Camera 5 exists but is not set up (409); camera 16 does not exist (404). "on" takes only 0
    // or 1.
    EXPECT_EQ(f.admin->post(QStringLiteral("/api/cameras/5/arm"), {{QStringLiteral("on"), QStringLiteral("1")}}).status, 409);
    EXPECT_EQ(f.admin->post(QStringLiteral("/api/cameras/16/arm"), {{QStringLiteral("on"), QStringLiteral("1")}}).status, 404);
    // The station's log must name the change.
    EXPECT_TRUE(waitUntil([&] { return f.station.texts().join(u'\n').contains(QLatin1String("camera 0 armed")); }, 3000))
        << "the change is logged with the user";
}

// Rows of the Camera table of the station's Log.db, newest last: (rowid, File).
QList<QPair<qint64, QString>> recordingRows(const QString &database) {
    // Only recordings (Type 'M') are read, oldest first. A database that cannot be opened or
    // queried gives an empty list.
    QList<QPair<qint64, QString>> rows;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(database.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt *s = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT rowid, File FROM Camera WHERE Type = 'M' ORDER BY rowid", -1, &s, nullptr) ==
            SQLITE_OK)
            while (sqlite3_step(s) == SQLITE_ROW)
                rows.append({sqlite3_column_int64(s, 0),
                             QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, 1)))});
        sqlite3_finalize(s);
    }
    // sqlite3_open_v2 may hand back a handle even when opening fails, so it is closed in every
    // case.
    sqlite3_close(db);
    return rows;
}

// Inserts a recording row naming `file` and returns its rowid. The busy timeout lets the insert
// wait up to 5 s while the running station holds the database.
qint64 addRow(const QString &database, const QString &file) {
    sqlite3 *db = nullptr;
    sqlite3_open(database.toUtf8().constData(), &db);
    sqlite3_busy_timeout(db, 5000);
    sqlite3_stmt *s = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO Camera (Time, TimeCode, Camera, Type, File) VALUES ('t', 'c', 'V1', 'M', ?)", -1, &s,
                       nullptr);
    const QByteArray f = file.toUtf8();
    sqlite3_bind_text(s, 1, f.constData(), -1, SQLITE_TRANSIENT);
    sqlite3_step(s);
    sqlite3_finalize(s);
    const qint64 row = sqlite3_last_insert_rowid(db);
    sqlite3_close(db);
    return row;
}

TEST(PlaybackPages, ARecordingPlaysAsMp4DownloadsAsRecordedAndARowOutsideTheLogFolderIsRefused) {
    WebFixture f({quickCamera()});
    // About 2.5 s of recording at ten pictures a second, giving well over the ten packets checked
    // below.
    ASSERT_EQ(f.admin->post(QStringLiteral("/api/cameras/0/record"), {{QStringLiteral("on"), QStringLiteral("1")}}).status, 200);
    QTest::qWait(2500);
    ASSERT_EQ(f.admin->post(QStringLiteral("/api/cameras/0/record"), {{QStringLiteral("on"), QStringLiteral("0")}}).status, 200);
    const QString database = f.station.folders().database();
    ASSERT_TRUE(waitUntil([&] { return !recordingRows(database).isEmpty(); }, 10000));
    // The newest recording row is the one just made.
    const auto [row, file] = recordingRows(database).last();
    // The row comes as the file opens; the capture thread closes it a little after the stop.
    qint64 size = -1;
    // The file counts as closed once two reads 300 ms apart give the same non-zero size.
    ASSERT_TRUE(waitUntil([&] {
        const qint64 now = QFileInfo(file).size();
        const bool still = now == size && now > 0;
        size = now;
        QTest::qWait(300);
        return still;
    }, 10000)) << "the file is closed";
    ASSERT_GT(test::readMedia(file).packets.size(), 10u);

    const WebAnswer page = f.viewer->get(QStringLiteral("/play/%1?t=1").arg(row));
    ASSERT_EQ(page.status, 200);
    // The player page passes its t on to the MP4 source and links the original file.
    EXPECT_TRUE(page.text().contains(QStringLiteral("src=\"/media/%1.mp4?t=1\"").arg(row)));
    EXPECT_TRUE(page.text().contains(QStringLiteral("href=\"/media/%1/original\"").arg(row)));

    const WebAnswer mp4 = f.viewer->get(QStringLiteral("/media/%1.mp4").arg(row));
    ASSERT_EQ(mp4.status, 200) << mp4.text().toStdString();
    EXPECT_EQ(mp4.header("Content-Type"), "video/mp4");
    // Without t, playback starts at zero.
    EXPECT_EQ(mp4.header("X-Playback-Start"), "0.000");
    QTemporaryDir dir;
    QFile out(dir.filePath(QStringLiteral("played.mp4")));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(mp4.body);
    out.close();
    const test::ReadMedia played = test::readMedia(out.fileName());
    const test::ReadMedia recorded = test::readMedia(file);
    ASSERT_TRUE(played.ok);
    EXPECT_EQ(played.codec, "h264");
    // The MP4 is H.264 with as many packets as the recording, so no picture is dropped.
    EXPECT_EQ(played.packets.size(), recorded.packets.size());

    // From a second on: a Motion JPEG recording has a key frame in every picture, so it starts
    // at the picture at or before that second.
    const WebAnswer seeked = f.viewer->get(QStringLiteral("/media/%1.mp4?t=1.5").arg(row));
    ASSERT_EQ(seeked.status, 200);
    const double start = seeked.header("X-Playback-Start").toDouble();
    EXPECT_LE(start, 1.5);
    // At ten pictures a second a picture lasts 0.1 s. A start in (1.3, 1.5] allows for up to two
    // pictures of slack.
    EXPECT_GT(start, 1.5 - 0.2) << "within a picture of the time (10 a second)";
    QFile seekedOut(dir.filePath(QStringLiteral("seeked.mp4")));
    ASSERT_TRUE(seekedOut.open(QIODevice::WriteOnly));
    seekedOut.write(seeked.body);
    seekedOut.close();
    const test::ReadMedia fromThere = test::readMedia(seekedOut.fileName());
    ASSERT_TRUE(fromThere.ok);
    EXPECT_LT(fromThere.packets.size(), played.packets.size());
    // The seeked file is shorter than the whole, and lasts about the recording minus the start,
    // within 0.15 s.
    EXPECT_NEAR(fromThere.duration, recorded.duration - start, 0.15);

    const WebAnswer original = f.viewer->get(QStringLiteral("/media/%1/original").arg(row));
    ASSERT_EQ(original.status, 200);
    QFile recordedFile(file);
    ASSERT_TRUE(recordedFile.open(QIODevice::ReadOnly));
    // The original download is byte-for-byte the recorded file, offered as an attachment under its
    // own file name.
    EXPECT_TRUE(original.body == recordedFile.readAll()) << "the file as recorded";
    EXPECT_TRUE(original.header("Content-Disposition").startsWith("attachment; filename=\""));
    EXPECT_EQ(original.header("Content-Disposition"), "attachment; filename=\"" + QFileInfo(file).fileName().toUtf8() + '"');

    // Rows that point outside the log folder, or nowhere: nothing of them is served.
    const QString outside = dir.filePath(QStringLiteral("elsewhere.avi"));
    QFile::copy(file, outside);
    const QString link = QFileInfo(file).path() + QStringLiteral("/link.avi");
    ASSERT_TRUE(QFile::link(outside, link));
    // Five rows that must serve nothing: a copy outside the log folder, a symlink inside it
    // pointing there, a station profile file, /etc/passwd, and a row number that does not exist.
    const qint64 rows[] = {addRow(database, outside), addRow(database, link),
                           addRow(database, f.station.dir.filePath(QStringLiteral("Profile/system.dat"))),
                           addRow(database, QStringLiteral("/etc/passwd")), row + 1000};
    for (const qint64 refused : rows) {
        SCOPED_TRACE(refused);
        // The refusal holds for the MP4, the original download and the player page alike.
        for (const QString &path : {QStringLiteral("/media/%1.mp4"), QStringLiteral("/media/%1/original"), QStringLiteral("/play/%1")}) {
            const WebAnswer a = f.viewer->get(path.arg(refused));
            EXPECT_EQ(a.status, 404) << path.arg(refused).toStdString();
            // The AVI files begin with "RIFF", and /etc/passwd contains "root:", so neither marker
            // may appear in any refusal.
            EXPECT_FALSE(a.body.contains("RIFF")) << "no recording bytes";
            EXPECT_FALSE(a.body.contains("root:"));
        }
    }
    // A negative start time is a bad request.
    EXPECT_EQ(f.viewer->get(QStringLiteral("/media/%1.mp4?t=-3").arg(row)).status, 400);
    // A guest is sent to the login page instead of being given the file.
    EXPECT_EQ(f.anonymous->get(QStringLiteral("/media/%1/original").arg(row)).status / 100, 3) << "to the login";
}

}  // namespace
}  // namespace vc
