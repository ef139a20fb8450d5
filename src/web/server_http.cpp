/*
 * Answers each parsed HTTPS request on the web thread. The request is rebuilt as a WebRequest with
 * its own shared reply, then goes through the gate checks in a fixed order, and only a request
 * that passes them all reaches the matched route's handler. Each refusal is answered on the spot,
 * as JSON or HTML depending on what the request wants. listenAll opens the TLS listener and, when
 * a redirect port is set, the plain HTTP server that redirects to the port TLS actually got.
 */
#include "web/server_http.h"

#include <QHttpServerRequest>
#include <QSslSocket>
#include <QUrl>

#include "platform/secret_compare.h"
#include "web/account_store.h"
#include "web/server_page.h"
#include "web/session_store.h"

namespace vc {
namespace {

// Only GET, HEAD and POST get a name; any other method yields an empty name, which handleRequest
// answers with 405.
QByteArray methodName(QHttpServerRequest::Method method) {
    switch (method) {
    case QHttpServerRequest::Method::Get: return "GET";
    case QHttpServerRequest::Method::Head: return "HEAD";
    case QHttpServerRequest::Method::Post: return "POST";
    default: return {};
    }
}

// A POST's CSRF token: the form's "csrf" field or the X-CSRF-Token header of a script.
QByteArray givenCsrf(const WebRequest &request) {
    // The header wins over the form. The body is parsed only for a urlencoded content type, so a
    // POST of another type that has no header gives an empty token.
    const QByteArray header = request.header("X-CSRF-Token");
    if (!header.isEmpty()) return header;
    if (request.header("Content-Type").startsWith("application/x-www-form-urlencoded"))
        return request.form().queryItemValue(QStringLiteral("csrf"), QUrl::FullyDecoded).toUtf8();
    return {};
}

// A browser says where a POST comes from; one from another site's page is refused even
// before its token is looked at.
bool foreignOrigin(const WebRequest &request) {
    const QByteArray origin = request.header("Origin");
    if (origin.isEmpty() || origin == "null") return !origin.isEmpty();
    return QUrl(QString::fromLatin1(origin)).authority() != QString::fromLatin1(request.header("Host"));
}

}  // namespace

WebHttpServer::WebHttpServer(const WebRoutes &routes, AccountStore &accounts, SessionStore &sessions,
                             WebServerSetup setup)
    : routes_(routes), accounts_(accounts), sessions_(sessions), setup_(std::move(setup)) {}

QString WebHttpServer::listenAll() {
    tls_ = new GuardedSslServer(setup_.limits);
    tls_->setSslConfiguration(setup_.tls);
    if (!tls_->listen(setup_.address, setup_.port)) {
        const QString problem = QStringLiteral("HTTPS port %1: %2").arg(setup_.port).arg(tls_->errorString());
        delete tls_;
        tls_ = nullptr;
        return problem;
    }
    bind(tls_);
    if (setup_.redirectPort != 0) {
        // The redirect server is given the port the TLS server really bound, not the configured
        // one.
        redirect_ = new RedirectServer(tls_->serverPort(), setup_.limits, this);
        if (!redirect_->listen(setup_.address, setup_.redirectPort))
            return QStringLiteral("HTTP redirect port %1: %2").arg(setup_.redirectPort).arg(redirect_->errorString());
    }
    return {};
}

quint16 WebHttpServer::httpsPort() const {
    return tls_ ? tls_->serverPort() : 0;
}

int WebHttpServer::connections() const {
    return tls_ ? tls_->connections() : 0;
}

void WebHttpServer::answerSetupNeeded(const WebRequest &request, const WebReplyPtr &reply) {
    const QString how = QStringLiteral(
        "No administrator has been made for the web console yet. On the station's computer, as the user the "
        "station runs as, run:");
    const QString command = QStringLiteral("vigilcore-headless --add-user NAME --role admin");
    if (request.wantsJson()) {
        reply->error(503, how + u' ' + command, true);
        return;
    }
    reply->html(framedPage(request, QStringLiteral("Set-up needed"),
                           QStringLiteral("<h1>Set-up needed</h1><p>%1</p><pre>%2</pre><p>It asks for the password "
                                          "twice. Then reload this page.</p>")
                               .arg(htmlEscaped(how), htmlEscaped(command))),
                503);
}

bool WebHttpServer::handleRequest(const QHttpServerRequest &incoming, QTcpSocket *socket) {
    WebRequest request;
    const QByteArray method = methodName(incoming.method());
    // HEAD is routed as GET, with the reply made headOnly, so every GET route also serves HEAD.
    const bool headOnly = method == "HEAD";
    request.method = headOnly ? QByteArray("GET") : method;
    request.headers = incoming.headers();
    request.peer = incoming.remoteAddress();
    request.body = incoming.body();
    const bool closeAfter = request.header("Connection").toLower() == "close";
    auto reply = std::make_shared<WebReply>(socket, headOnly, closeAfter);
    const QUrl url = incoming.url();
    request.query = QUrlQuery(url.query(QUrl::FullyEncoded));
    request.path = checkedWebPath(url.path(QUrl::FullyEncoded).toUtf8());
    // The reply exists before these checks so that refusals use it too; method and path refusals
    // are never JSON, because no route is known yet.
    if (method.isEmpty()) {
        reply->error(405, QStringLiteral("method not allowed"), false);
        return true;
    }
    if (request.path.isEmpty()) {
        reply->error(400, QStringLiteral("bad path"), false);
        return true;
    }
    const WebRoutes::Match match = routes_.find(request.method, request.path);
    // Only paths under /static/ skip the admin check; every other path, routed or not, gets the
    // set-up answer while no admin exists.
    const bool isStatic = request.path.startsWith(QLatin1String("/static/"));
    if (!isStatic && !accounts_.hasAdmin()) {
        answerSetupNeeded(request, reply);
        return true;
    }
    if (!match.route) {
        reply->error(match.otherMethod ? 405 : 404, match.otherMethod ? QStringLiteral("method not allowed")
                                                                      : QStringLiteral("not found"),
                     request.wantsJson());
        return true;
    }
    const WebRoute &route = *match.route;
    request.captures = match.captures;

    // A session whose user now has no role is closed on sight, and the request goes on as if it
    // carried no cookie.
    const QByteArray token = SessionStore::tokenOf(request.header("Cookie"));
    WebSession *session = sessions_.use(token);
    if (session) {
        request.role = accounts_.roleOf(session->user);
        if (request.role == WebRole::None) {  // removed since: the session goes with the user
            sessions_.close(token);
            session = nullptr;
        } else {
            request.user = session->user;
            request.csrf = session->csrf;
        }
    }
    if (route.minimum != WebRole::None) {
        if (!session) {
            // Only a page load is sent to /login, with its path in next (slashes left unencoded);
            // a JSON request or a POST gets 401.
            if (request.method == "GET" && !request.wantsJson())
                reply->redirect(QStringLiteral("/login?next=") +
                                QString::fromUtf8(QUrl::toPercentEncoding(request.path, "/")));
            else
                reply->error(401, QStringLiteral("log in first"), request.wantsJson());
            return true;
        }
        if (request.role < route.minimum) {
            reply->error(403, QStringLiteral("not allowed for your role"), request.wantsJson());
            return true;
        }
    }
    // Every POST has its Origin checked, but its CSRF token only when a session exists, so a POST
    // to an open route is guarded by the Origin check alone.
    if (request.method == "POST") {
        if (foreignOrigin(request) || (session && !sameSecret(givenCsrf(request), session->csrf))) {
            reply->error(403, QStringLiteral("the form has expired or did not come from this console; reload the page"),
                         request.wantsJson());
            return true;
        }
    }
    // Returning true marks every request as answered here, so the base class never falls back to
    // missingHandler.
    route.handler(request, reply);
    return true;
}

}  // namespace vc
