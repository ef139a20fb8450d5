#pragma once
// The station's connection to its MQTT broker (libmosquitto), run on a thread of its own by
// MqttClient: the main thread only posts messages and receives commands, so a slow, lost or
// unreachable broker never holds it.
//
// The library's socket is driven from this thread's event loop (socket notifiers and a
// one-second tick), with no library thread: connecting, back-off and queueing are all here.
// Every message waits in one bounded queue until the broker has acknowledged it (QoS 1), so
// while the broker is away events wait, and when it returns they go out in their order; a
// full queue drops its oldest message and says so once. Each attempt uses a fresh library
// client on the same client id with a persistent session, and hands the broker every
// message not yet acknowledged again, in order: a message whose acknowledgement was lost
// may arrive twice, as QoS 1 allows, but none is lost.
#include <QObject>
#include <QTimer>
#include <deque>
#include <memory>

#include "integration/integration_settings.h"
#include "integration/mqtt_message.h"

struct mosquitto;
struct mosquitto_message;
class QSocketNotifier;

namespace vc {

class MqttLink : public QObject {
    Q_OBJECT
public:
    // What the operator is told, each said once until the state changes again.
    enum class Note {
        isConnected,   // the broker accepted the connection (detail: host:port)
        Lost,        // the connection failed or broke (detail: the reason)
        Refused,     // the broker refused the connection (detail: its reason)
        Dropped,     // the queue was full: its oldest messages were dropped
        Unpublishable,  // a message no broker takes (detail: topic and reason) was dropped
    };
    Q_ENUM(Note)

    static constexpr int kQueueLimit = 2000;
    static constexpr int kMaxBackoffMs = 10000;

    explicit MqttLink(QObject *parent = nullptr);
    ~MqttLink() override;

    // On the link's thread (MqttClient posts them).
    void open(const vc::MqttSettings &settings);
    void send(const vc::MqttMessage &message);
    // The offline status, a clean disconnect, every notifier and timer gone.
    void close();
    void setQueueLimit(int messages) { queueLimit_ = messages; }
    // Messages not yet acknowledged by the broker.
    int pending() const { return int(queue_.size()); }

signals:
    void connectionChanged(bool up);
    void messageArrived(const QString &topic, const QByteArray &payload);
    void note(vc::MqttLink::Note note, const QString &detail);
    // The queue's length after an acknowledgement or a drop (tests and the latency bench).
    void pendingChanged(int pending);

private:
    struct Pending {
        MqttMessage message;
        int mid = -1;  // the library's message id once handed over, else -1
    };

    void attempt();
    void scheduleAttempt();
    void breakConnection(const QString &reason);
    void teardown();
    // Runs one library step, then reacts to what its callbacks reported.
    void drive(int rc);
    void handOver();
    void updateWriteInterest();
    // The library's message id of the status message.
    int publishStatus(bool online);

    static void onConnect(mosquitto *, void *self, int rc);
    static void onDisconnect(mosquitto *, void *self, int rc);
    static void onPublish(mosquitto *, void *self, int mid);
    static void onMessage(mosquitto *, void *self, const mosquitto_message *message);

    MqttSettings settings_;
    mosquitto *mosq_ = nullptr;
    std::unique_ptr<QSocketNotifier> reader_, writer_;
    // Children, so that they move to the link's thread with it.
    QTimer tick_;        // keepalive and the connect deadline
    QTimer retry_;       // the next attempt after a back-off
    std::deque<Pending> queue_;
    int handed_ = 0;     // the queue's first entries that the library holds
    int queueLimit_ = kQueueLimit;
    int backoffMs_ = 1000;
    qint64 attemptStartedMs_ = 0;
    bool open_ = false;
    bool connected_ = false;
    bool connackArrived_ = false;
    int connackRc_ = 0;
    int closingMid_ = 0;  // the offline status while closing, until acknowledged
    bool disconnected_ = false;
    bool lostSaid_ = false, refusedSaid_ = false, droppedSaid_ = false, everConnected_ = false;
};

}  // namespace vc
