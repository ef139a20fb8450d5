#pragma once
// The console's HTTP server on its thread "web:http": Qt's QAbstractHttpServer parses the
// requests arriving on a GuardedSslServer (TLS) and this class answers them. Before any
// route's handler runs it checks, in order: the path (server_route.h, `checkedWebPath`), a
// route for it, that an admin exists (else only the page that says how to make one), the
// session and the route's least role (a page without one goes to /login, the API gets 401,
// too low a role 403), and on every POST of a session its CSRF token.
#include <QAbstractHttpServer>
#include <QHostAddress>
#include <QSslConfiguration>

#include "web/server_listener.h"
#include "web/server_route.h"

namespace vc {

class AccountStore;
class LoginThrottle;
class SessionStore;

struct WebServerSetup {
    QHostAddress address = QHostAddress::Any;
    quint16 port = 8443;
    quint16 redirectPort = 0;  // 0: none
    QSslConfiguration tls;
    WebLimits limits;
};

class WebHttpServer : public QAbstractHttpServer {
    Q_OBJECT
public:
    WebHttpServer(const WebRoutes &routes, AccountStore &accounts, SessionStore &sessions, WebServerSetup setup);

    // Opens the ports (on the web thread). Empty when both listen, else why not.
    QString listenAll();
    quint16 httpsPort() const;
    int connections() const;

    // What a request's answer says when no admin exists yet (a page, or JSON for the API).
    static void answerSetupNeeded(const WebRequest &request, const WebReplyPtr &reply);

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &, QTcpSocket *) override {}

private:
    const WebRoutes &routes_;
    AccountStore &accounts_;
    SessionStore &sessions_;
    WebServerSetup setup_;
    GuardedSslServer *tls_ = nullptr;
    RedirectServer *redirect_ = nullptr;
};

}  // namespace vc
