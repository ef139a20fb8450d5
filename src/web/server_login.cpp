// The routes every console has: logging in and out, the start page, the set-up answer and
// the static files.
#include <QFile>
#include <QRegularExpression>
#include <QUrl>

#include "core/log_grades.h"
#include "platform/pool_job.h"
#include "web/account_store.h"
#include "web/server_http.h"
#include "web/server_page.h"
#include "web/server_pages.h"
#include "web/session_store.h"
#include "web/session_throttle.h"

namespace vc {
namespace {

// Where to go after logging in: a path of this console, else the live page.
QString safeNext(const QString &next) {
    static const QRegularExpression plain(QStringLiteral("^/[A-Za-z0-9/_.-]{0,200}$"));
    // These checks catch what the pattern still lets through. "//host" would be read by a browser
    // as another host, ".." would climb the path, and a path back into /login would show the form
    // again to a user who has just logged in. Every refusal gives /live.
    if (!plain.match(next).hasMatch() || next.startsWith(QLatin1String("//")) || next.contains(QLatin1String("..")) ||
        next.startsWith(QLatin1String("/login")))
        return QStringLiteral("/live");
    return next;
}

// The message box comes first and then the form. The hidden next field carries the already checked
// target into the POST, escaped, and csrfField adds nothing when the request has no token.
QString loginForm(const WebRequest &request, const QString &next, const QString &message) {
    return framedPage(request, QStringLiteral("Log in"),
                      QStringLiteral("<h1>Log in</h1>%1<form method=\"post\" action=\"/login\" class=\"login\">%2"
                                     "<input type=\"hidden\" name=\"next\" value=\"%3\">"
                                     "<label>User <input name=\"user\" autocomplete=\"username\" required "
                                     "autofocus></label>"
                                     "<label>Password <input name=\"password\" type=\"password\" "
                                     "autocomplete=\"current-password\" required></label>"
                                     "<button type=\"submit\">Log in</button></form>")
                          .arg(noticeBox(message, false), csrfField(request), htmlEscaped(next)));
}

// The file's bytes and the Content-Type header value chosen from its extension.
struct StaticFile {
    QByteArray bytes, type;
};

// A file shipped in the program under :/web/static/, by a plain name only: the name never
// becomes a path on disk.
bool staticFile(const QString &name, StaticFile &out) {
    // The name must be 1 to 64 letters, digits, '_' or '-', then one of five extensions. No '/' or
    // second '.' can pass, so "../a.css" and "a.b.js" fail before any file is opened. Group 1 is
    // the extension used below.
    static const QRegularExpression plainName(QStringLiteral("^[A-Za-z0-9_-]{1,64}\\.(css|js|svg|png|ico)$"));
    const QRegularExpressionMatch m = plainName.match(name);
    if (!m.hasMatch()) return false;
    QFile f(QStringLiteral(":/web/static/") + name);
    // A name that fits the pattern but is not among the shipped resources fails here, and the
    // route answers 404.
    if (!f.open(QIODevice::ReadOnly)) return false;
    out.bytes = f.readAll();
    const QString ext = m.captured(1);
    // Only the five captured extensions reach this point, so the last branch can only be ico.
    out.type = ext == QLatin1String("css")   ? "text/css; charset=utf-8"
               : ext == QLatin1String("js")  ? "text/javascript; charset=utf-8"
               : ext == QLatin1String("svg") ? "image/svg+xml"
               : ext == QLatin1String("png") ? "image/png"
                                             : "image/x-icon";
    return true;
}

}  // namespace

void addServerRoutes(WebRoutes &routes, WebContext &context, SessionStore &sessions, LoginThrottle &throttle) {
    routes.get(QStringLiteral("/"), WebRole::Viewer,
               [](const WebRequest &, const WebReplyPtr &reply) { reply->redirect(QStringLiteral("/live")); });

    // Open to the None role, so it answers with or without a session: a request with a user goes
    // to /live, one without goes to /login.
    routes.get(QStringLiteral("/setup-needed"), WebRole::None, [](const WebRequest &request, const WebReplyPtr &reply) {
        // Reached only once an admin exists (before, every page answers this way).
        reply->redirect(request.user.isEmpty() ? QStringLiteral("/login") : QStringLiteral("/live"));
    });

    // The group takes one segment without a slash. captures.value(0) gives an empty string when
    // there is no capture, and an empty name fails staticFile's pattern.
    routes.get(QStringLiteral("/static/([^/]+)"), WebRole::None, [](const WebRequest &request, const WebReplyPtr &reply) {
        StaticFile file;
        if (!staticFile(request.captures.value(0), file)) {
            reply->error(404, QStringLiteral("not found"), false);
            return;
        }
        // Setting Cache-Control here stops writeHead from adding its no-store default, so the
        // browser may keep a static file for five minutes.
        reply->addHeader("Cache-Control", "private, max-age=300");
        reply->send(200, file.type, file.bytes);
    });

    routes.get(QStringLiteral("/login"), WebRole::None, [](const WebRequest &request, const WebReplyPtr &reply) {
        // The query value is fully decoded and then passed through safeNext. That one checked
        // value serves both the redirect and the form's hidden field.
        const QString next = safeNext(request.query.queryItemValue(QStringLiteral("next"), QUrl::FullyDecoded));
        if (!request.user.isEmpty()) {
            reply->redirect(next);
            return;
        }
        reply->html(loginForm(request, next, QString()));
    });

    routes.post(QStringLiteral("/login"), WebRole::None,
                [&context, &sessions, &throttle](const WebRequest &request, const WebReplyPtr &reply) {
        const QUrlQuery form = request.form();
        const QString user = form.queryItemValue(QStringLiteral("user"), QUrl::FullyDecoded).trimmed();
        const QString password = form.queryItemValue(QStringLiteral("password"), QUrl::FullyDecoded);
        const QString next = safeNext(form.queryItemValue(QStringLiteral("next"), QUrl::FullyDecoded));
        // The throttle is asked before any password work, so a throttled address costs no pool
        // job. The wait, in seconds, goes into both Retry-After and the message.
        const auto wait = throttle.waitFor(request.peer);
        if (wait.count() > 0) {
            reply->addHeader("Retry-After", QByteArray::number(qlonglong(wait.count())));
            reply->html(loginForm(request, next,
                                  QStringLiteral("Too many failed logins from your address. Try again in %1 s.")
                                      .arg(wait.count())),
                        429);
            return;
        }
        // The password check takes a good part of a second on purpose: on a pool thread, so
        // the console goes on answering everyone else meanwhile.
        AccountStore *accounts = &context.accounts;
        // calls is copied into the jobs. context, sessions and throttle are captured by reference,
        // so they must outlive any login still on the pool.
        const MainThreadCalls calls = context.calls;
        // The job holds a copy of reply, which keeps the request open until the web-thread
        // callback answers it. user, password and request are copied as well.
        runOnPool([accounts, calls, user, password, reply, next, request, &context, &sessions, &throttle] {
            // Only the resulting role crosses back to the web thread.
            const WebRole role = accounts->check(user, password);
            calls.onWebThread([role, reply, next, request, user, &context, &sessions, &throttle] {
                const QString peer = request.peer.toString();
                // The name as typed may be anything: only a valid one goes into the log as it is.
                const QString shownUser = AccountStore::nameProblem(user).isEmpty() ? user : QStringLiteral("(invalid name)");
                if (role == WebRole::None) {
                    // failed returns the address's running count. The throttle line is logged only
                    // when the count equals kFreeFailures exactly, once per run of failures rather
                    // than at each one after.
                    const int failures = throttle.failed(request.peer);
                    context.logLine(context.msg(QStringLiteral("log_web_login_failed")) + shownUser +
                                        QStringLiteral(" from ") + peer,
                                    grade::Warning);
                    if (failures == LoginThrottle::kFreeFailures)
                        context.logLine(context.msg(QStringLiteral("log_web_throttled")) + peer, grade::Warning);
                    // The answer is the same whether the user or the password was wrong.
                    reply->html(loginForm(request, next, QStringLiteral("Wrong user or password.")), 401);
                    return;
                }
                // Clears the address's failure count before the session is opened.
                throttle.succeeded(request.peer);
                const QByteArray token = sessions.open(user);
                context.logLine(context.msg(QStringLiteral("log_web_login")) + user + QStringLiteral(" from ") + peer,
                                grade::Plain);
                // The cookie rides on the same 303 answer that sends the browser to next.
                reply->addHeader("Set-Cookie", SessionStore::cookieFor(token));
                reply->redirect(next);
            });
        });
    });

    routes.post(QStringLiteral("/logout"), WebRole::Viewer, [&sessions](const WebRequest &request, const WebReplyPtr &reply) {
        // Closes the session named by the request's cookie. The cookie built from an empty token
        // then replaces the browser's copy.
        sessions.close(SessionStore::tokenOf(request.header("Cookie")));
        reply->addHeader("Set-Cookie", SessionStore::cookieFor(QByteArray()));
        reply->redirect(QStringLiteral("/login"));
    });
}

}  // namespace vc
