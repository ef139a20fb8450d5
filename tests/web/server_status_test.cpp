// The status page: cameras and their state, the disks, the last errors (those in the event
// database from before the console started and those logged since), the version.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "core/log_grades.h"
#include "recording/recording_control.h"
#include "settings/settings_keys.h"
#include "web_fixture.h"

namespace vc {
namespace {

using testing::waitUntil;

// Errors are logged before the console is switched off and on, so "disk on fire" can reach the
// restarted console only through the event database, while "fan stopped" is logged afterwards and
// reaches it directly.
TEST(WebStatus, ShowsCamerasDisksTheLastErrorsAndTheVersion) {
    testing::WebFixture f({testing::quickCamera()});
    Station &station = *f.station.station;
    // Recording is toggled only after camera 0 reports a connection, and the cameras entry is
    // later expected to show it as recording.
    ASSERT_TRUE(waitUntil([&] { return f.station.cameras().slot(0).capture().isConnected(); }, 10000));
    station.recording().toggleRecording(0);
    station.log().logLine(QStringLiteral("before the restart: disk on fire"), grade::Error);
    // An alarm-grade line is logged to show that lastErrors takes only error-grade lines.
    station.log().logLine(QStringLiteral("an alarm is no error"), grade::Alarm);
    // The restarted console reads earlier errors from the event database, so both lines must be
    // stored before the console is stopped.
    ASSERT_TRUE(station.log().waitUntilWritten());
    // The console restarted reads the errors it did not see from the event database.
    station.settings().set(keys::WebConsoleOn, false);
    station.applyWebConsole();
    // With the setting off the station holds no console, so turning it on again creates a new one.
    ASSERT_EQ(station.webConsole(), nullptr);
    station.settings().set(keys::WebConsoleOn, true);
    station.applyWebConsole();
    ASSERT_TRUE(waitUntil([&] { return f.console() && f.console()->isListening(); }, 10000));
    auto client = f.newClient();
    ASSERT_TRUE(client->login(QStringLiteral("viewer"), testing::kViewerPassword));
    station.log().logLine(QStringLiteral("after the restart: fan stopped"), grade::Error);

    QJsonObject status;
    // The console is polled for up to 15 s until it lists both errors and at least one volume; on
    // timeout the last status received is printed.
    ASSERT_TRUE(waitUntil([&] {
        status = QJsonDocument::fromJson(client->get(QStringLiteral("/api/status")).body).object();
        const QJsonArray errors = status.value(QStringLiteral("lastErrors")).toArray();
        return errors.size() >= 2 && !status.value(QStringLiteral("volumes")).toArray().isEmpty();
    }, 15000)) << QJsonDocument(status).toJson().toStdString();
    const QJsonArray errors = status.value(QStringLiteral("lastErrors")).toArray();
    EXPECT_TRUE(errors[0].toString().contains(QStringLiteral("fan stopped"))) << "the newest first";
    EXPECT_TRUE(errors[1].toString().contains(QStringLiteral("disk on fire")));
    for (const auto &e : errors) EXPECT_FALSE(e.toString().contains(QStringLiteral("no error")));
    const QJsonObject camera = status.value(QStringLiteral("cameras")).toArray().at(0).toObject();
    EXPECT_EQ(camera.value(QStringLiteral("name")).toString(), QStringLiteral("C0"));
    EXPECT_TRUE(camera.value(QStringLiteral("recording")).toBool());
    EXPECT_TRUE(camera.value(QStringLiteral("configured")).toBool());
    // The cameras array has an entry at slot 1 even though only one source was given, and that
    // entry is not configured.
    EXPECT_FALSE(status.value(QStringLiteral("cameras")).toArray().at(1).toObject().value(QStringLiteral("configured")).toBool());
    EXPECT_EQ(status.value(QStringLiteral("version")).toString(), QStringLiteral(VIGILCORE_VERSION));
    const QString page = client->get(QStringLiteral("/status")).text();
    for (const QString &shown : {QStringLiteral("C0"), QStringLiteral("disk on fire"), QStringLiteral(VIGILCORE_VERSION),
                                 f.station.dir.path()})
        EXPECT_TRUE(page.contains(shown)) << shown.toStdString();
}

}  // namespace
}  // namespace vc
