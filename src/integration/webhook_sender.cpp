/*
 * Runs webhook delivery on its own thread. WebhookSender hands settings and bodies to a
 * WebhookWorker through queued invocations and relays the worker's signals back. The worker queues
 * one file per configured URL and then posts from the oldest file forward. A transient failure
 * arms a single-shot retry with a doubling back-off and ends the loop, so later deliveries wait
 * behind it. Shutdown sets an atomic stop flag first, then queues shutDown and waits for the
 * thread.
 */
#include "integration/webhook_sender.h"

#include <QUrl>

#include "integration/webhook_post.h"

namespace vc {

namespace {

constexpr int kMaxBackoffMs = 60000;

// A URL as the log shows it: a password written into it stays out.
QString shown(const QString &url) { return QUrl(url).toDisplayString(QUrl::RemoveUserInfo); }

}  // namespace

// retry_ is parented to the worker, so moveToThread takes it along to the worker's thread.
WebhookWorker::WebhookWorker(const QString &folder, int limit) : queue_(folder, limit), retry_(this) {
    retry_.setSingleShot(true);
    connect(&retry_, &QTimer::timeout, this, &WebhookWorker::deliver);
}

void WebhookWorker::configure(const WebhookSettings &settings) {
    settings_ = settings;
    // New settings reset the back-off and try at once, which also starts on files left from an
    // earlier run.
    backoffMs_ = 1000;
    deliver();
}

void WebhookWorker::add(const QByteArray &body) {
    for (const QString &url : settings_.urls) {
        int dropped = 0;
        if (!queue_.add(url, body, &dropped)) emit note(Note::Dropped, QStringLiteral("the queue folder cannot be written"));
        if (dropped > 0) emit note(Note::Dropped, QString::number(dropped));
    }
    if (!retry_.isActive()) deliver();  // a running back-off keeps the order: it delivers all
}

void WebhookWorker::deliver() {
    // configure can reach this while a retry is pending; the loop decides afresh whether to arm
    // it.
    retry_.stop();
    while (!stopping_) {
        auto delivery = queue_.oldest();
        if (!delivery) return;
        // With urls empty, every waiting file is dropped this way.
        if (!settings_.urls.contains(delivery->url)) {
            queue_.remove(*delivery);
            emit note(Note::Dropped, shown(delivery->url));
            continue;
        }
        const WebhookOutcome outcome =
            postWebhook(delivery->url, delivery->body, settings_.secret.toUtf8(), settings_.timeoutSeconds);
        if (outcome.delivered || outcome.permanent) {
            queue_.remove(*delivery);
            if (outcome.permanent) emit note(Note::Refused, shown(delivery->url) + QStringLiteral(": ") + outcome.detail);
            // Back follows only a Failing note, once per recovery; a permanent refusal does not
            // count as a recovery.
            if (failingSaid_ && outcome.delivered) {
                failingSaid_ = false;
                emit note(Note::Back, shown(delivery->url));
            }
            backoffMs_ = 1000;
            emit pendingChanged(queue_.size());
            continue;
        }
        if (!failingSaid_) {
            failingSaid_ = true;
            emit note(Note::Failing, shown(delivery->url) + QStringLiteral(": ") + outcome.detail);
        }
        retry_.start(backoffMs_);
        // The waits run 1, 2, 4, 8, 16, 32 s, then 60 s from the seventh failure on, until a
        // success or new settings reset them to 1 s.
        backoffMs_ = std::min(backoffMs_ * 2, kMaxBackoffMs);
        return;
    }
}

void WebhookWorker::shutDown() {
    retry_.stop();
    thread()->quit();
}

WebhookSender::WebhookSender(const QString &folder, int limit, QObject *parent)
    : QObject(parent), worker_(new WebhookWorker(folder, limit)) {
    qRegisterMetaType<WebhookSettings>();
    thread_.setObjectName(QStringLiteral("integration:hook"));
    worker_->moveToThread(&thread_);
    connect(worker_, &WebhookWorker::note, this, &WebhookSender::note);
    connect(worker_, &WebhookWorker::pendingChanged, this, &WebhookSender::pendingChanged);
    thread_.start();
}

WebhookSender::~WebhookSender() {
    // A delivery under way ends within its deadline; what waits stays on disk.
    worker_->requestStop();
    // shutDown runs after any calls already queued; wait then joins the thread, so the worker can
    // be deleted here.
    QMetaObject::invokeMethod(worker_, [w = worker_] { w->shutDown(); });
    thread_.wait();
    delete worker_;
}

void WebhookSender::configure(const WebhookSettings &settings) {
    settings_ = settings;
    QMetaObject::invokeMethod(worker_, [w = worker_, settings] { w->configure(settings); });
}

void WebhookSender::send(const QByteArray &body) {
    // isOn reads this object's copy of the settings, which configure updates at once.
    if (!isOn()) return;
    QMetaObject::invokeMethod(worker_, [w = worker_, body] { w->add(body); });
}

}  // namespace vc
