#pragma once
// The web console: the station in a browser over HTTPS. Made by the Station when the
// console is switched on (`CB_web_on`); lives on the main thread, where it reads the settings,
// loads or makes the TLS identity, publishes the station's state for the web thread and runs
// what handlers ask of the main thread. The HTTP server runs on the thread "web:http".
// docs/WEB.md tells how a page or an API route is added.
#include <QObject>
#include <QStringList>
#include <QThread>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

#include "web/account_store.h"
#include "web/server_context.h"
#include "web/server_route.h"
#include "web/server_snapshot.h"
#include "web/server_station.h"
#include "web/server_tls.h"

namespace vc {

class LoginThrottle;
class SessionStore;
class VolumeLayer;
class WebHttpServer;

class WebConsole : public QObject {
    Q_OBJECT
public:
    explicit WebConsole(const WebStation &station, QObject *parent = nullptr);
    ~WebConsole() override;

    // Starts the console with the station's settings now: the identity at once, the ports
    // on the web thread (`listening` or `failed` follows). A running console stops first.
    void start();
    void stop();

    bool isListening() const { return listeningPort_ != 0; }
    quint16 port() const { return listeningPort_; }
    QString fingerprint() const { return identity_.fingerprint; }
    QString problem() const { return problem_; }
    AccountStore &accounts() { return accounts_; }
    const SnapshotBoard &snapshot() const { return board_; }

    // Makes and publishes a new snapshot now (it is also made soon after each change).
    void publishSnapshot();

signals:
    void listening(quint16 port);
    void failed(const QString &problem);

private:
    void addRoutes();
    void publishSoon();
    void measureVolumes();
    void readLastErrors();
    void report(const QString &problem, quint16 port);

    WebStation station_;
    AccountStore accounts_;
    SnapshotBoard board_;
    WebIdentity identity_;
    QString problem_;
    quint16 listeningPort_ = 0;

    std::shared_ptr<CallGate> gate_;
    std::unique_ptr<WebContext> context_;
    std::unique_ptr<WebRoutes> routes_;
    std::unique_ptr<SessionStore> sessions_;
    std::unique_ptr<LoginThrottle> throttle_;
    std::vector<std::function<void()>> stopHooks_;
    QThread *thread_ = nullptr;
    WebHttpServer *server_ = nullptr;

    QTimer publishTimer_;  // coalesces a burst of state changes into one snapshot
    QTimer volumeTimer_;   // the disks' free space, measured on a pool thread
    std::shared_ptr<VolumeLayer> volumes_;  // shared with the pool job measuring it
    QVector<VolumeSnapshot> lastVolumes_;
    QStringList lastErrors_;
    QList<QMetaObject::Connection> watches_;
};

}  // namespace vc
