#pragma once
// Webhooks: each event's JSON to every configured URL, on the thread "integration:hook".
// A delivery is written to the queue on disk first and removed once a URL has answered 2xx,
// so a receiver that is down, or a restart of the station, loses nothing: deliveries go in
// their order, and the first that fails holds the rest back until a retry (back-off from
// 1 s to 60 s) gets through. A delivery the receiver refuses for good (4xx) is dropped and
// said, as is a URL no longer configured.
#include <QObject>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <memory>

#include "integration/integration_settings.h"
#include "integration/webhook_queue.h"

namespace vc {

class WebhookWorker : public QObject {
    Q_OBJECT
public:
    enum class Note { Failing, Back, Refused, Dropped };
    Q_ENUM(Note)

    WebhookWorker(const QString &folder, int limit);
    // On the worker's thread:
    void configure(const vc::WebhookSettings &settings);
    void add(const QByteArray &body);
    void deliver();
    // From any thread: a delivery loop under way stops after the delivery it is at.
    void requestStop() { stopping_ = true; }
    // On the worker's thread, last: the retry off, the thread's loop ended.
    void shutDown();

signals:
    void note(vc::WebhookWorker::Note note, const QString &detail);
    void pendingChanged(int pending);

private:
    WebhookQueue queue_;
    WebhookSettings settings_;
    QTimer retry_;
    int backoffMs_ = 1000;
    bool failingSaid_ = false;
    std::atomic_bool stopping_{false};
};

class WebhookSender : public QObject {
    Q_OBJECT
public:
    // `folder`: where deliveries wait (Cache/webhook/ of the program folder).
    explicit WebhookSender(const QString &folder, int limit = WebhookQueue::kLimit, QObject *parent = nullptr);
    ~WebhookSender() override;

    // Also starts delivering what waits from an earlier run.
    void configure(const WebhookSettings &settings);
    void send(const QByteArray &body);
    bool isOn() const { return !settings_.urls.isEmpty(); }

signals:
    void note(vc::WebhookWorker::Note note, const QString &detail);
    void pendingChanged(int pending);

private:
    WebhookSettings settings_;
    QThread thread_;
    WebhookWorker *worker_;  // lives on thread_, deleted once it has ended
};

}  // namespace vc

#include <QMetaType>
Q_DECLARE_METATYPE(vc::WebhookSettings)
