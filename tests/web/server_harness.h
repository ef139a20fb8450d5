#pragma once
// The console's HTTP server alone, on the test's own thread, with no station behind it: a
// streaming route (/stream) and one that answers a POST with its body's size (/echo).
#include <QPointer>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "support/free_port.h"
#include "support/wait.h"
#include "web/account_store.h"
#include "web/server_http.h"
#include "web/server_tls.h"
#include "web/session_store.h"

namespace vc::testing {

// A console server with one streaming route on the test's own thread, no station behind it.
struct StreamServer {
    explicit StreamServer(const WebLimits &limits = {}) : accounts(dir.path() + u'/'), sessions(std::chrono::minutes(5)) {
        setup.limits = limits;
        EXPECT_EQ(accounts.add(QStringLiteral("admin"), WebRole::Admin, QStringLiteral("stream-admin-1")), QString());
        routes.post(QStringLiteral("/echo"), WebRole::None, [](const WebRequest &request, const WebReplyPtr &reply) {
            reply->send(200, "text/plain", QByteArray::number(request.body.size()));
        });
        routes.get(QStringLiteral("/stream"), WebRole::None, [this](const WebRequest &, const WebReplyPtr &reply) {
            stream = reply->stream("multipart/x-mixed-replace; boundary=frame");
        });
        QByteArray certPem, keyPem;
        EXPECT_TRUE(makeSelfSignedPair(QStringLiteral("localhost"), certPem, keyPem));
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setLocalCertificate(QSslCertificate(certPem));
        tls.setPrivateKey(QSslKey(keyPem, QSsl::Ec));
        setup.address = QHostAddress::LocalHost;
        setup.port = testing::freeTcpPort();
        setup.tls = tls;
        server = std::make_unique<WebHttpServer>(routes, accounts, sessions, setup);
        EXPECT_EQ(server->listenAll(), QString());
    }
    // A client that asked for the stream and got its head.
    std::unique_ptr<QSslSocket> open() {
        auto client = std::make_unique<QSslSocket>();
        QObject::connect(client.get(), &QSslSocket::sslErrors, client.get(), [c = client.get()] { c->ignoreSslErrors(); });
        client->connectToHostEncrypted(QStringLiteral("127.0.0.1"), setup.port);
        EXPECT_TRUE(waitUntil([&] { return client->isEncrypted(); }, 5000));
        client->write("GET /stream HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        EXPECT_TRUE(waitUntil([&] { return !stream.isNull(); }, 5000));
        return client;
    }

    QTemporaryDir dir;
    AccountStore accounts;
    SessionStore sessions;
    WebRoutes routes;
    WebServerSetup setup;
    std::unique_ptr<WebHttpServer> server;
    QPointer<WebStream> stream;
};

}  // namespace vc::testing
