// The admin pages: a viewer is refused every change, settings go through the console into
// system.dat and back out through the command line, users and cameras and the schedule change
// as in the window, and every change is logged with the user's name.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include "camera/camera_slots.h"
#include "scheduler/scheduler.h"
#include "settings/system_settings.h"
#include "web_fixture.h"

namespace vc {
namespace {

using testing::WebAnswer;
using testing::WebFixture;
using testing::waitUntil;

// Runs the headless binary with VIGILCORE_HOME pointed at the station's directory and asks for one
// key. This reads system.dat as the command line does, not the running station's settings. It
// returns trimmed stdout, which is empty if the process fails or takes more than 30 s.
QString headlessGet(const QString &home, const QString &key) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VIGILCORE_HOME"), home);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(VIGILCORE_HEADLESS_BINARY), {QStringLiteral("--get"), key});
    p.waitForFinished(30000);
    return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
}

TEST(WebAdminPages, AViewerIsRefusedEveryAdminPageAndChange) {
    WebFixture f({testing::quickCamera()});
    struct Case {
        const char *method, *path;
        QList<QPair<QString, QString>> fields;
    };
    const Case cases[] = {
        {"GET", "/users", {}},
        {"GET", "/settings", {}},
        {"GET", "/settings/mail", {}},
        {"GET", "/settings/cameras", {}},
        {"GET", "/settings/schedule", {}},
        {"POST", "/users/add", {{"name", "intruder"}, {"role", "admin"}, {"password", "intruder-pw"}, {"again", "intruder-pw"}}},
        {"POST", "/users/remove", {{"name", "admin"}}},
        {"POST", "/users/role", {{"name", "viewer"}, {"role", "admin"}}},
        {"POST", "/users/password", {{"name", "admin"}, {"password", "taken-over-1"}}},
        {"POST", "/settings/mail", {{"E_smtp", "evil.example"}}},
        {"POST", "/settings/cameras/0", {{"title", "x"}, {"sensitivity", "5"}}},
        {"POST", "/settings/cameras/test", {{"url", "synthetic:size=320x240"}}},
        {"POST", "/settings/cameras/add", {{"name", "Intruder"}, {"url", "synthetic:size=320x240"}, {"slot", "2"}}},
        {"POST", "/settings/schedule/add", {{"task", "1"}, {"start", "01:00"}, {"stop", "02:00"}, {"day", "0"}, {"camera", "0"}}},
    };
    for (const Case &c : cases) {
        // The method string picks GET or POST, and every admin page and change must answer 403 to
        // the viewer.
        const WebAnswer a = QByteArray(c.method) == "GET" ? f.viewer->get(QLatin1String(c.path))
                                                          : f.viewer->post(QLatin1String(c.path), c.fields);
        EXPECT_EQ(a.status, 403) << c.method << " " << c.path;
    }
    // Nothing any refused POST asked for took effect: no mail server was set, the viewer was not
    // promoted, no "intruder" account exists, and the admin's password still works.
    EXPECT_EQ(f.station.settings().value(QStringLiteral("E_smtp")), QString());
    EXPECT_EQ(f.console()->accounts().roleOf(QStringLiteral("viewer")), WebRole::Viewer);
    EXPECT_EQ(f.console()->accounts().roleOf(QStringLiteral("intruder")), WebRole::None);
    // The anonymous client logs in with the admin's original password, which shows the password
    // change was refused.
    EXPECT_TRUE(f.anonymous->login(QStringLiteral("admin"), testing::kAdminPassword)) << "the admin's password changed";
    // The same pages open for the admin.
    for (const char *path : {"/users", "/settings", "/settings/mail", "/settings/integration", "/settings/motion", "/settings/cameras",
                             "/settings/schedule"})
        EXPECT_EQ(f.admin->get(QLatin1String(path)).status, 200) << path;
}

TEST(WebAdminPages, SettingsRoundTripThroughTheConsoleAndTheCommandLine) {
    // The seeded mail password lets the test check that saving the form with no password field
    // keeps it.
    WebFixture f({}, QStringLiteral("E_smtp_pass=kept-secret\r\n"));
    struct Case {
        QList<QPair<QString, QString>> fields;
        bool accepted;
        const char *port, *server;
    };
    // After the first save, a port of 70000, a port that is not a number and a server name with a
    // line break are each refused as a whole form. Port and server stay at 2525 and
    // mail.example.net until the last case saves 587 and last.example.net.
    const Case cases[] = {
        {{{"E_smtp", "mail.example.net"}, {"E_smtp_port", "2525"}, {"CB_smtp_auth", "True"}, {"E_email_size", "5000"},
          {"E_mail_rate", "6"}},
         true, "2525", "mail.example.net"},
        {{{"E_smtp", "other.example.net"}, {"E_smtp_port", "70000"}, {"E_email_size", "5000"}, {"E_mail_rate", "6"}},
         false, "2525", "mail.example.net"},
        {{{"E_smtp", "other.example.net"}, {"E_smtp_port", "25x"}, {"E_email_size", "5000"}, {"E_mail_rate", "6"}},
         false, "2525", "mail.example.net"},
        {{{"E_smtp", "two\nlines"}, {"E_smtp_port", "25"}, {"E_email_size", "5000"}, {"E_mail_rate", "6"}},
         false, "2525", "mail.example.net"},
        {{{"E_smtp", "last.example.net"}, {"E_smtp_port", "587"}, {"E_email_size", "5000"}, {"E_mail_rate", "6"}},
         true, "587", "last.example.net"},
    };
    for (const Case &c : cases) {
        const WebAnswer a = f.admin->post(QStringLiteral("/settings/mail"), c.fields);
        // Saves that are accepted and saves that are refused both answer 303; only the query in
        // Location tells them apart.
        EXPECT_EQ(a.status, 303);
        EXPECT_TRUE(a.header("Location").startsWith(c.accepted ? "/settings/mail?done=" : "/settings/mail?refused="))
            << a.header("Location").toStdString();
        EXPECT_EQ(f.station.settings().value(QStringLiteral("E_smtp_port")), QLatin1String(c.port));
        EXPECT_EQ(f.station.settings().value(QStringLiteral("E_smtp")), QLatin1String(c.server));
    }
    // A password field left empty keeps the password; a box not sent is off.
    EXPECT_EQ(f.station.settings().value(QStringLiteral("E_smtp_pass")), QStringLiteral("kept-secret"));
    // The first save sent CB_smtp_auth as True, but the last accepted save did not send it, so it
    // is now False.
    EXPECT_EQ(f.station.settings().value(QStringLiteral("CB_smtp_auth")), QStringLiteral("False"));
    // In system.dat, as the command line reads it, and shown by the page again.
    EXPECT_EQ(headlessGet(f.station.dir.path(), QStringLiteral("E_smtp")), QStringLiteral("last.example.net"));
    EXPECT_EQ(headlessGet(f.station.dir.path(), QStringLiteral("E_smtp_port")), QStringLiteral("587"));
    const QString page = f.admin->get(QStringLiteral("/settings/mail")).text();
    EXPECT_TRUE(page.contains(QStringLiteral("name=\"E_smtp\" value=\"last.example.net\""))) << page.toStdString();
    // The stored mail password is never written into the page.
    EXPECT_FALSE(page.contains(QStringLiteral("kept-secret")));
    EXPECT_TRUE(waitUntil([&] {
        // Two saves went through (the second turned the login box off again); the refused ones left no line.
        return f.station.texts().filter(QStringLiteral("Web console: admin: changed the settings")).size() == 2 &&
               f.station.texts().filter(QStringLiteral("changed the settings E_smtp, E_smtp_port, CB_smtp_auth")).size() == 2;
    }));
}

TEST(WebAdminPages, UsersCameraAndScheduleChangeAsInTheWindow) {
    WebFixture f({testing::quickCamera()});
    // Users: added, given a role, the last admin kept.
    EXPECT_EQ(f.admin->post(QStringLiteral("/users/add"), {{"name", "carol"}, {"role", "viewer"}, {"password", "carol-pw-1"},
                                                          {"again", "carol-pw-2"}})
                  .header("Location")
                  .startsWith("/users?refused="),
              true);
    // The first add is refused because "password" and "again" differ; the same form with matching
    // passwords is accepted.
    EXPECT_TRUE(f.admin->post(QStringLiteral("/users/add"), {{"name", "carol"}, {"role", "viewer"}, {"password", "carol-pw-1"},
                                                            {"again", "carol-pw-1"}})
                    .header("Location")
                    .startsWith("/users?done="));
    // A fresh client logging in as carol shows the account works.
    EXPECT_TRUE(f.newClient()->login(QStringLiteral("carol"), QStringLiteral("carol-pw-1")));
    // Removing or demoting the only admin is refused, and the check below confirms the admin keeps
    // the Admin role.
    EXPECT_TRUE(f.admin->post(QStringLiteral("/users/remove"), {{"name", "admin"}}).header("Location").startsWith("/users?refused="));
    EXPECT_TRUE(f.admin->post(QStringLiteral("/users/role"), {{"name", "admin"}, {"role", "viewer"}})
                    .header("Location")
                    .startsWith("/users?refused="));
    EXPECT_EQ(f.console()->accounts().roleOf(QStringLiteral("admin")), WebRole::Admin);

    // A camera: its profile stored and applied, its new title everywhere.
    const WebAnswer saved = f.admin->post(QStringLiteral("/settings/cameras/0"),
                                          {{"title", "Front door"}, {"active", "True"}, {"sensitivity", "20"}});
    EXPECT_TRUE(saved.header("Location").startsWith("/settings/cameras?done=")) << saved.header("Location").toStdString();
    CameraProfile p;
    // The profile is read back from its file, which shows the change was stored and not only
    // applied in memory.
    ASSERT_TRUE(f.station.cameras().readProfile(f.station.cameras().profilePath(0), p));
    EXPECT_EQ(p.get(profileKeys::Title), QStringLiteral("Front door"));
    EXPECT_EQ(p.get(profileKeys::MotionSensitivity, 0), 20);
    // The title reaches the live slot later, so the test waits for it.
    EXPECT_TRUE(waitUntil([&] { return f.station.cameras().slot(0).title() == QStringLiteral("Front door"); }));
    EXPECT_TRUE(f.admin->get(QStringLiteral("/status")).text().contains(QStringLiteral("Front door")));
    // Arming switches the camera on, as the camera page's boxes do.
    EXPECT_TRUE(f.admin->post(QStringLiteral("/settings/cameras/0"), {{"armed", "True"}, {"sensitivity", "20"}})
                    .header("Location")
                    .startsWith("/settings/cameras?done="));
    ASSERT_TRUE(f.station.cameras().readProfile(f.station.cameras().profilePath(0), p));
    EXPECT_TRUE(p.get(profileKeys::Active));
    EXPECT_TRUE(p.get(profileKeys::Armed));
    EXPECT_EQ(p.get(profileKeys::Title), QStringLiteral("Front door")) << "an empty title keeps the title";
    // A sensitivity of 51 is refused where 20 was accepted.
    EXPECT_TRUE(f.admin->post(QStringLiteral("/settings/cameras/0"), {{"title", "x"}, {"sensitivity", "51"}})
                    .header("Location")
                    .startsWith("/settings/cameras?refused="));
    // Camera 5 is refused in a fixture that sets up a single camera.
    EXPECT_TRUE(f.admin->post(QStringLiteral("/settings/cameras/5"), {{"title", "x"}, {"sensitivity", "5"}})
                    .header("Location")
                    .startsWith("/settings/cameras?refused="));

    // The schedule: an entry the scheduler page would accept, one it would refuse, a removal.
    EXPECT_TRUE(f.admin->post(QStringLiteral("/settings/schedule/add"),
                              {{"task", "1"}, {"start", "22:00"}, {"stop", "06:30"}, {"camera", "0"}, {"day", "5"}, {"day", "6"}})
                    .header("Location")
                    .startsWith("/settings/schedule?done="));
    // The same entry without a camera field is refused, so only the first entry is stored.
    EXPECT_TRUE(f.admin->post(QStringLiteral("/settings/schedule/add"),
                              {{"task", "1"}, {"start", "22:00"}, {"stop", "06:30"}, {"day", "5"}})
                    .header("Location")
                    .startsWith("/settings/schedule?refused="));
    ASSERT_EQ(f.station.station->scheduler().schedule().count(), 1);
    // The code is read back from the scheduler, and that same string is what
    // /settings/schedule/remove takes to find the entry.
    const QString code = f.station.station->scheduler().schedule().at(0).code;
    // The whole encoded form is compared, so any change in how the scheduler encodes this entry
    // fails here.
    EXPECT_EQ(code, QStringLiteral("010;22000630;1000000000000000;0000011"));
    EXPECT_TRUE(f.admin->post(QStringLiteral("/settings/schedule/remove"), {{"code", code}})
                    .header("Location")
                    .startsWith("/settings/schedule?done="));
    EXPECT_EQ(f.station.station->scheduler().schedule().count(), 0);

    // Camera 0 is expected twice in the log, once for each of its two accepted saves; the refused
    // ones leave no line.
    EXPECT_TRUE(waitUntil([&] {
        const QStringList lines = f.station.texts();
        return lines.filter(QStringLiteral("Web console: admin: added the web user carol as viewer")).size() == 1 &&
               lines.filter(QStringLiteral("Web console: admin: changed the settings of camera 0")).size() == 2 &&
               lines.filter(QStringLiteral("Web console: admin: added the schedule entry")).size() == 1 &&
               lines.filter(QStringLiteral("Web console: admin: removed the schedule entry")).size() == 1;
    }));
}


// A network camera added from the console: tried first, refused when its address is a file
// of the box, then listed, placed in the slot chosen with its sub-stream, and live there.
TEST(WebAdminPages, ANetworkCameraIsTestedThenAddedAndGoesLiveInItsSlot) {
    WebFixture f({testing::quickCamera()});
    // The test route answers 200 whether or not the camera works; the result is in the JSON fields
    // "ok" and "text".
    const auto tried = [&](const QString &url) {
        const WebAnswer a = f.admin->post(QStringLiteral("/settings/cameras/test"), {{"url", url}});
        EXPECT_EQ(a.status, 200) << a.text().toStdString();
        return QJsonDocument::fromJson(a.body).object();
    };
    // The good address is the fixture's quick camera spec behind a "synthetic:" prefix, and the
    // answer must report its 320 x 240 size.
    const QString good = QStringLiteral("synthetic:") + testing::quickCamera();
    QJsonObject answer = tried(good);
    EXPECT_TRUE(answer.value(QStringLiteral("ok")).toBool()) << answer.value(QStringLiteral("text")).toString().toStdString();
    EXPECT_TRUE(answer.value(QStringLiteral("text")).toString().contains(QStringLiteral("320 x 240")));
    // A port from freeTcpPort has nothing listening on it, so the RTSP try fails, and it must
    // still come with an explaining text.
    const quint16 closed = testing::freeTcpPort();
    answer = tried(QStringLiteral("rtsp://127.0.0.1:%1/none").arg(closed));
    EXPECT_FALSE(answer.value(QStringLiteral("ok")).toBool());
    EXPECT_FALSE(answer.value(QStringLiteral("text")).toString().isEmpty());
    // A plain path, a file URL and a video device are all refused by the test route.
    for (const QString &local : {QStringLiteral("/etc/passwd"), QStringLiteral("file:///etc/passwd"), QStringLiteral("/dev/video0")})
        EXPECT_FALSE(tried(local).value(QStringLiteral("ok")).toBool()) << local.toStdString();

    const auto added = [&](const QList<QPair<QString, QString>> &fields) {
        return QString::fromUtf8(f.admin->post(QStringLiteral("/settings/cameras/add"), fields).header("Location"));
    };
    // Adds are refused for a local path, for an empty name and for slot 16. Only the complete form
    // with a sub-stream is accepted, in slot 3.
    EXPECT_TRUE(added({{"name", "Garage"}, {"url", "/etc/passwd"}, {"slot", "3"}}).startsWith("/settings/cameras?refused="));
    EXPECT_TRUE(added({{"name", ""}, {"url", good}, {"slot", "3"}}).startsWith("/settings/cameras?refused="));
    EXPECT_TRUE(added({{"name", "Garage"}, {"url", good}, {"slot", "16"}}).startsWith("/settings/cameras?refused="));
    EXPECT_TRUE(added({{"name", "Garage"}, {"url", good}, {"sub", good + QStringLiteral("&fps=5")}, {"slot", "3"}})
                    .startsWith("/settings/cameras?done="));

    // The slot's light leaving Idle shows the new camera was started there.
    EXPECT_TRUE(waitUntil([&] { return f.station.cameras().slot(3).light() != LightState::Idle; }, 15000));
    EXPECT_EQ(f.station.cameras().slot(3).title(), QStringLiteral("Garage"));
    CameraProfile p;
    ASSERT_TRUE(f.station.cameras().readProfile(f.station.cameras().profilePath(3), p));
    // The sub-stream address is stored in the profile exactly as it was posted.
    EXPECT_EQ(p.get(profileKeys::SubStreamUrl), good + QStringLiteral("&fps=5"));
    EXPECT_TRUE(waitUntil([&] {
        const QJsonArray cameras = QJsonDocument::fromJson(f.admin->get(QStringLiteral("/api/cameras")).body)
                                       .object()
                                       .value(QStringLiteral("cameras"))
                                       .toArray();
        // The API's cameras array is indexed by slot, so entry 3 must come to report a signal.
        return cameras.at(3).toObject().value(QStringLiteral("signal")).toBool();
    }));
    EXPECT_EQ(f.station.texts().filter(QStringLiteral("admin: added the network camera Garage in slot 3")).size(), 1);
    // No log line may contain the camera's "synthetic:" address.
    EXPECT_TRUE(f.station.texts().filter(QStringLiteral("synthetic:")).isEmpty()) << "an address is never logged";
}

}  // namespace
}  // namespace vc
