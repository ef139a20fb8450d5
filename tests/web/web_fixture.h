#pragma once
// A station with the web console on, an admin ("admin") and a viewer ("viewer"), and a
// logged-in client for each. Tests of the console's pages and API start from it:
//
//   WebFixture f;                          // or WebFixture f({quickCamera()});
//   WebAnswer a = f.admin.get("/status");
//   f.viewer.post("/api/...", {{"on", "1"}});   // the CSRF token is added
#include <QFile>

#include "settings/system_settings.h"
#include "support/free_port.h"
#include "support/station_fixture.h"
#include "web/account_store.h"
#include "web/server_console.h"
#include "web_client.h"

namespace vc::testing {

inline const QString kAdminPassword = QStringLiteral("admin-secret-1");
inline const QString kViewerPassword = QStringLiteral("viewer-secret-1");

class WebFixture {
public:
    // `sources`: synthetic cameras as for StationFixture; `extraSettings`: more system.dat
    // lines ("KEY=VALUE\r\n"); `makeUsers`: false leaves the console without an admin.
    explicit WebFixture(const QStringList &sources = {}, const QString &extraSettings = QString(), bool makeUsers = true)
        : station(sources), port(freeTcpPort()) {
        SystemSettings s;
        s.list().setText(QStringLiteral("CB_web_on=True\r\nE_web_port=%1\r\nE_remote_bind=127.0.0.1\r\n").arg(port) +
                         extraSettings);
        EXPECT_TRUE(s.saveFile(station.dir.filePath("Profile/system.dat")));
        if (makeUsers) {
            AccountStore accounts(station.dir.filePath("Profile/"));
            EXPECT_EQ(accounts.add(QStringLiteral("admin"), WebRole::Admin, kAdminPassword), QString());
            EXPECT_EQ(accounts.add(QStringLiteral("viewer"), WebRole::Viewer, kViewerPassword), QString());
        }
        for (int n = 0; n < sources.size(); ++n) station.writeProfile(n, liveProfile(n));
        station.startCameras();
        EXPECT_TRUE(console() != nullptr) << "the console is not on";
        EXPECT_TRUE(waitUntil([this] { return console() && (console()->isListening() || !console()->problem().isEmpty()); },
                              10000));
        EXPECT_TRUE(console() && console()->isListening()) << (console() ? console()->problem().toStdString() : "");
        admin = std::make_unique<WebClient>(port, fingerprint());
        viewer = std::make_unique<WebClient>(port, fingerprint());
        anonymous = std::make_unique<WebClient>(port, fingerprint());
        if (makeUsers) {
            EXPECT_TRUE(admin->login(QStringLiteral("admin"), kAdminPassword));
            EXPECT_TRUE(viewer->login(QStringLiteral("viewer"), kViewerPassword));
        }
    }

    WebConsole *console() { return station.station->webConsole(); }
    QString fingerprint() { return console() ? console()->fingerprint() : QString(); }
    // A client without a session.
    std::unique_ptr<WebClient> newClient() { return std::make_unique<WebClient>(port, fingerprint()); }

    StationFixture station;
    quint16 port;
    std::unique_ptr<WebClient> admin, viewer, anonymous;
};

}  // namespace vc::testing
