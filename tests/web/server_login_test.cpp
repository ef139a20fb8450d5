// Logging in: failures throttled per address and logged without the password, sessions
// that end at log-out.
#include <gtest/gtest.h>

#include <QDir>

#include "settings/settings_keys.h"
#include "web_fixture.h"

namespace vc {
namespace {

using testing::WebAnswer;
using testing::WebFixture;

// Every attempt comes from one client at one address. Five failures, including an unknown user and
// an empty password, reach the throttle. The last two then get 429 even with the right passwords
// and for two different users, so the count is per address, not per user.
TEST(WebLogin, FailuresAreThrottledPerAddressAndLoggedWithoutThePassword) {
    WebFixture f;
    auto client = f.newClient();
    const QString wrong = QStringLiteral("wrong-password-%1");
    struct Attempt {
        QString user, password;
        int status;
    };
    const Attempt attempts[] = {
        {"admin", wrong.arg(1), 401}, {"nobody", wrong.arg(2), 401}, {"admin", wrong.arg(3), 401},
        {"admin", "", 401},           {"viewer", wrong.arg(5), 401},
        // Five failures in ten minutes: even the right password waits now.
        {"admin", testing::kAdminPassword, 429}, {"viewer", testing::kViewerPassword, 429},
    };
    for (const Attempt &a : attempts) {
        const WebAnswer answer = client->post(QStringLiteral("/login"), {{"user", a.user}, {"password", a.password}}, false);
        EXPECT_EQ(answer.status, a.status) << a.user.toStdString() << " / " << a.password.toStdString();
        // No attempt, whether failed or throttled, may hand out a session cookie.
        EXPECT_FALSE(answer.header("Set-Cookie").startsWith("vc_session=")) << a.user.toStdString();
        if (a.status == 429) EXPECT_GE(answer.header("Retry-After").toInt(), 50);
    }
    EXPECT_TRUE(testing::waitUntil([&] {
        // Exactly five failure lines are expected: the two throttled attempts are not logged as
        // failed logins.
        return f.station.texts().filter(QStringLiteral("failed login for user")).size() == 5;
    }));
    const QStringList lines = f.station.texts();
    // All the wrong passwords share the "wrong-password" prefix, so this one check covers each of
    // them in every log line.
    for (const QString &line : lines)
        EXPECT_FALSE(line.contains(QStringLiteral("wrong-password"))) << line.toStdString();
    EXPECT_EQ(lines.filter(QStringLiteral("failed login for user nobody from 127.0.0.1")).size(), 1);
    // Only one "too many" line is expected, although two attempts were throttled.
    EXPECT_EQ(lines.filter(QStringLiteral("too many failed logins")).size(), 1);
    // The sessions made before stay good: the throttle only stops new logins.
    EXPECT_EQ(f.admin->get(QStringLiteral("/status")).status, 200);
}

TEST(WebLogin, LoggingOutEndsTheSessionAndAnOldCookieOpensNothing) {
    WebFixture f;
    auto client = f.newClient();
    ASSERT_TRUE(client->login(QStringLiteral("viewer"), testing::kViewerPassword));
    // There must be exactly one cookie after login; its value is the session token replayed below.
    const QList<QNetworkCookie> cookies = client->manager().cookieJar()->cookiesForUrl(client->url("/"));
    ASSERT_EQ(cookies.size(), 1);
    EXPECT_EQ(client->get(QStringLiteral("/status")).status, 200);
    const WebAnswer out = client->post(QStringLiteral("/logout"), {});
    EXPECT_EQ(out.status, 303);
    EXPECT_EQ(out.header("Location"), "/login");
    // The old token, sent again by hand, is no session any more.
    auto replay = f.newClient();
    // A fresh client with an empty cookie jar sends the old token by hand. A 303, the same answer
    // as with no session, shows the token no longer opens anything.
    const WebAnswer a = replay->get(QStringLiteral("/status"), {{"Cookie", "vc_session=" + cookies.first().value()}});
    EXPECT_EQ(a.status, 303);
    EXPECT_TRUE(testing::waitUntil([&] {
        // Two "logged in: viewer" lines are expected, and this client's login is one of them.
        return f.station.texts().filter(QStringLiteral("logged in: viewer from")).size() == 2;
    }));
}

TEST(WebLogin, AnUnreadableUsersFileLetsNobodyInIsLoggedAndKeptAside) {
    WebFixture f;
    Station &station = *f.station.station;
    QFile users(f.console()->accounts().path());
    ASSERT_TRUE(users.open(QIODevice::WriteOnly));
    // The third field is not a password hash, so the account store cannot read the file.
    users.write("admin\tadmin\tnot-a-hash\n");
    users.close();
    // Turning the console off and on again makes the station build it anew, and the new console
    // reads the users file from disk.
    station.settings().set(keys::WebConsoleOn, false);
    station.applyWebConsole();
    station.settings().set(keys::WebConsoleOn, true);
    station.applyWebConsole();
    ASSERT_TRUE(testing::waitUntil([&] { return f.console() && f.console()->isListening(); }, 10000));
    EXPECT_EQ(f.station.texts().filter(QStringLiteral("the users file cannot be read")).size(), 1);
    auto client = f.newClient();
    // With no readable admin, the login page answers 503.
    EXPECT_EQ(client->get(QStringLiteral("/login")).status, 503) << "no admin: the page that says how to make one";
    EXPECT_EQ(f.console()->accounts().add(QStringLiteral("fresh"), WebRole::Admin, QStringLiteral("fresh-password")), QString());
    EXPECT_TRUE(client->login(QStringLiteral("fresh"), QStringLiteral("fresh-password")));
    // The unreadable file is kept aside in Profile under a "webusers.dat.unreadable-" name, and
    // its bytes must be exactly those written above.
    const QStringList kept = QDir(f.station.dir.filePath(QStringLiteral("Profile")))
                                 .entryList({QStringLiteral("webusers.dat.unreadable-*")});
    ASSERT_EQ(kept.size(), 1);
    QFile aside(f.station.dir.filePath(QStringLiteral("Profile/") + kept.first()));
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    EXPECT_EQ(aside.readAll(), QByteArray("admin\tadmin\tnot-a-hash\n"));
}

}  // namespace
}  // namespace vc
