// The console's front door: HTTPS only, the redirect port, sessions, roles, CSRF, the
// set-up answer, cookie flags and the headers every answer carries.
#include <gtest/gtest.h>

#include <QSslSocket>
#include <QTcpSocket>

#include "web_fixture.h"

namespace vc {
namespace {

using testing::WebAnswer;
using testing::WebFixture;
using testing::waitUntil;

// What a plain-HTTP client gets from a port: the bytes until it closes (or a few seconds).
QByteArray plainExchange(quint16 port, const QByteArray &request) {
    // Sends `request` over plain TCP and gathers bytes until the server closes or 8 seconds pass;
    // a failed connect returns the text "no connection".
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, port);
    if (!s.waitForConnected(3000)) return "no connection";
    s.write(request);
    QByteArray got;
    waitUntil([&] {
        got += s.readAll();
        return s.state() != QAbstractSocket::ConnectedState;
    }, 8000);
    return got + s.readAll();
}

// The TLS port gives a plain-HTTP client neither a status line nor a page. The redirect port
// answers with a 301 to https on the console's port: a Host port of 80 is replaced and the path
// kept, a path with ".." becomes "/", and a Host carrying a path or '@', or no Host at all, gives
// 127.0.0.1.
TEST(WebConsole, AnswersOnlyOverTlsAndTheRedirectPortOnlyRedirects) {
    const quint16 redirect = testing::freeTcpPort();
    WebFixture f({}, QStringLiteral("E_web_redirect_port=%1\r\n").arg(redirect));
    const QByteArray plain = plainExchange(f.port, "GET /login HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    EXPECT_FALSE(plain.contains("HTTP/1.")) << plain.toStdString();
    EXPECT_FALSE(plain.contains("<html")) << plain.toStdString();

    struct Case {
        QByteArray request, location;
    };
    const Case cases[] = {
        {"GET /status HTTP/1.1\r\nHost: station.local:80\r\n\r\n", "https://station.local:%1/status"},
        {"GET /x/../etc/passwd HTTP/1.1\r\nHost: station.local\r\n\r\n", "https://station.local:%1/"},
        {"GET / HTTP/1.1\r\nHost: evil.example/path@x\r\n\r\n", "https://127.0.0.1:%1/"},
        {"GET / HTTP/1.0\r\n\r\n", "https://127.0.0.1:%1/"},
    };
    for (const Case &c : cases) {
        const QByteArray answer = plainExchange(redirect, c.request);
        EXPECT_TRUE(answer.startsWith("HTTP/1.1 301")) << answer.toStdString();
        EXPECT_TRUE(answer.contains("\r\nLocation: " + QString::fromLatin1(c.location).arg(f.port).toLatin1() + "\r\n"))
            << c.request.toStdString() << " -> " << answer.toStdString();
        EXPECT_FALSE(answer.contains("<html"));
    }
}

// Without a session, pages answer 303 to /login with the asked path in next, the API answers 401
// without redirecting, and the login page and static files stay open.
TEST(WebConsole, WithoutASessionPagesGoToLoginAndTheApiSays401) {
    WebFixture f;
    struct Case {
        const char *path;
        int status;
        QByteArray location;
    };
    const Case cases[] = {
        {"/status", 303, "/login?next=/status"},
        {"/", 303, "/login?next=/"},
        {"/api/status", 401, ""},
        {"/login", 200, ""},
        {"/static/console.css", 200, ""},
    };
    for (const Case &c : cases) {
        const WebAnswer a = f.anonymous->get(QLatin1String(c.path));
        EXPECT_EQ(a.status, c.status) << c.path;
        if (!c.location.isEmpty()) EXPECT_EQ(a.header("Location"), c.location) << c.path;
    }
    // A POST without a session is refused whatever its form says.
    EXPECT_EQ(f.anonymous->post(QStringLiteral("/logout"), {}, false).status, 401);
    // Logged in, the same pages answer.
    EXPECT_EQ(f.viewer->get(QStringLiteral("/status")).status, 200);
    EXPECT_EQ(f.viewer->get(QStringLiteral("/api/status")).status, 200);
}

// Logs in with a form POST, checks the session cookie's flags, then the security headers on a
// page, the login form, a static file, a missing page and the API alike.
TEST(WebConsole, EveryAnswerCarriesTheStrictHeadersAndTheCookieItsFlags) {
    WebFixture f;
    auto client = f.newClient();
    const WebAnswer login = client->post(QStringLiteral("/login"),
                                         {{"user", "admin"}, {"password", testing::kAdminPassword}}, false);
    ASSERT_EQ(login.status, 303);
    const QByteArray cookie = login.header("Set-Cookie");
    for (const char *flag : {"; Secure", "; HttpOnly", "; SameSite=Strict", "; Path=/"})
        EXPECT_TRUE(cookie.contains(flag)) << cookie.toStdString() << " lacks " << flag;
    // The token runs from the end of "vc_session=" to the first ';': with a 64-character token
    // indexOf gives 75, and 75 - 11 = 64.
    EXPECT_GE(cookie.indexOf(';') - int(qstrlen("vc_session=")), 64) << "a token of 32 random bytes";
    for (const char *path : {"/status", "/login", "/static/console.css", "/no-such-page", "/api/status"}) {
        const WebAnswer a = client->get(QLatin1String(path));
        EXPECT_EQ(a.header("Content-Security-Policy").contains("default-src 'self'; script-src 'self'"), true) << path;
        EXPECT_TRUE(a.header("Content-Security-Policy").contains("object-src 'none'")) << path;
        EXPECT_TRUE(a.header("Content-Security-Policy").contains("frame-ancestors 'none'")) << path;
        EXPECT_EQ(a.header("X-Content-Type-Options"), "nosniff") << path;
        EXPECT_EQ(a.header("Referrer-Policy"), "same-origin") << path;
    }
    // No inline script in a page: every script is a file of /static/.
    const QString page = client->get(QStringLiteral("/status")).text();
    // The negative lookahead matches any <script tag whose attributes before '>' lack
    // src="/static/, so one inline script fails the test.
    EXPECT_FALSE(page.contains(QRegularExpression(QStringLiteral("<script(?![^>]*src=\"/static/)"))));
}

// A missing token, one of the same length made of '0's, its first ten characters, and the right
// token under another site's Origin each give 403; only the right token alone gets through.
// /logout shows a success afterwards as a lost session.
TEST(WebConsole, APostWithoutTheSessionsCsrfTokenIsRefused) {
    WebFixture f;
    struct Case {
        const char *name;
        QList<QPair<QString, QString>> fields;
        QList<QPair<QByteArray, QByteArray>> headers;
        int status;
    };
    const QString token = f.admin->csrf();
    ASSERT_FALSE(token.isEmpty());
    // The accepted case comes last, since it logs the admin out.
    const Case cases[] = {
        {"no token", {}, {}, 403},
        {"another token", {{"csrf", QString(token.size(), u'0')}}, {}, 403},
        {"a cut token", {{"csrf", token.left(10)}}, {}, 403},
        {"the right token from another site", {{"csrf", token}}, {{"Origin", "https://evil.example"}}, 403},
        {"the right token in the form", {{"csrf", token}}, {}, 303},
    };
    for (const Case &c : cases) {
        const WebAnswer a = f.admin->post(QStringLiteral("/logout"), c.fields, false, c.headers);
        EXPECT_EQ(a.status, c.status) << c.name;
    }
    // The logout that went through ended the session.
    EXPECT_EQ(f.admin->get(QStringLiteral("/api/status")).status, 401);
}

// With no admin account every page, the login form and the API answer 503 with the command that
// makes one, while static files still load. An admin added through AccountStore on the same
// Profile folder must open the console without a restart.
TEST(WebConsole, WithoutAnAdminEveryPageOnlySaysHowToMakeOne) {
    WebFixture f({}, QString(), false);
    for (const char *path : {"/", "/login", "/status", "/api/status", "/setup-needed", "/users"}) {
        const WebAnswer a = f.anonymous->get(QLatin1String(path));
        EXPECT_EQ(a.status, 503) << path;
        EXPECT_TRUE(a.text().contains(QLatin1String("--add-user NAME --role admin"))) << path;
    }
    EXPECT_EQ(f.anonymous->post(QStringLiteral("/login"), {{"user", "admin"}, {"password", "whatever-1"}}, false).status, 503);
    EXPECT_EQ(f.anonymous->get(QStringLiteral("/static/console.css")).status, 200);
    // An admin made from outside (the command line) opens the console without a restart.
    AccountStore outside(f.station.dir.filePath("Profile/"));
    // add returns an empty string when the account is made.
    ASSERT_EQ(outside.add(QStringLiteral("root"), WebRole::Admin, QStringLiteral("made-outside-1")), QString());
    EXPECT_EQ(f.anonymous->get(QStringLiteral("/login")).status, 200);
    EXPECT_TRUE(f.anonymous->login(QStringLiteral("root"), QStringLiteral("made-outside-1")));
}

// The answer's status line to a request sent as it is, byte for byte, over TLS (a client
// library would tidy the path first).
QByteArray rawStatusLine(quint16 port, const QByteArray &path, QByteArray *body) {
    // Certificate errors are ignored so the handshake completes with whatever certificate the
    // console presents.
    QSslSocket s;
    QObject::connect(&s, &QSslSocket::sslErrors, &s, [&s] { s.ignoreSslErrors(); });
    s.connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
    if (!waitUntil([&] { return s.isEncrypted(); }, 5000)) return "no TLS";
    // Connection: close lets the loop below end when the server closes.
    s.write("GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    QByteArray got;
    waitUntil([&] {
        got += s.readAll();
        return s.state() == QAbstractSocket::UnconnectedState;
    }, 5000);
    got += s.readAll();
    *body = got.mid(got.indexOf("\r\n\r\n") + 4);
    return got.left(got.indexOf("\r\n"));
}

// console.css is first fetched over the same channel, so each refusal below comes from the path
// alone. Every path must get 400 or 404 and no password-file line, argon2 hash or private key;
// they cover dots and slashes percent-encoded once or twice, backslashes, a NUL byte, overlong
// UTF-8, a changed case and a non-asset file under /static/.
TEST(WebConsole, PathsInRequestsNeverReachAFile) {
    WebFixture f;
    QByteArray body;
    // The same channel reaches a real file: what follows is refused for its path alone.
    EXPECT_EQ(rawStatusLine(f.port, "/static/console.css", &body), QByteArray("HTTP/1.1 200 OK"));
    EXPECT_TRUE(body.contains("box-sizing"));
    const char *paths[] = {
        "/static/../../../../etc/passwd", "/static/%2e%2e/%2e%2e/etc/passwd", "/static/..%2f..%2fetc%2fpasswd",
        "//etc/passwd",                   "/static//etc/passwd",              "/static/%2Fetc%2Fpasswd",
        "/static/console.css%00.js",      "/static/..%5c..%5cetc%5cpasswd",   "/static/.%2e/Profile/system.dat",
        "/static/%252e%252e/etc/passwd",  "/%2e%2e/%2e%2e/etc/passwd",        "/static/./console.css",
        "/static/console.css/..",         "/static/..",                       "/../Profile/webusers.dat",
        "/static/%c0%ae%c0%ae/etc/passwd", "/static/web_key.pem",             "/static/CONSOLE.CSS",
    };
    for (const char *path : paths) {
        const QByteArray status = rawStatusLine(f.port, path, &body);
        EXPECT_TRUE(status == "HTTP/1.1 400 Bad Request" || status == "HTTP/1.1 404 Not Found") << path << " gave " << status.toStdString();
        EXPECT_FALSE(body.contains("root:")) << path;
        EXPECT_FALSE(body.contains("argon2")) << path;
        EXPECT_FALSE(body.contains("PRIVATE KEY")) << path;
    }
}

}  // namespace
}  // namespace vc
