/*
 * Drives libmosquitto from the link thread's event loop. open stores the settings and attempts a
 * connection. Each attempt builds a fresh client with callbacks, credentials, TLS and a retained
 * "offline" will, starts a non-blocking connect, and wires socket notifiers and a one-second tick
 * to the library's read, write and misc steps. The static callbacks only set flags, trim the queue
 * or re-emit. drive reads the flags after each step, so acceptance, refusal and loss are handled
 * outside the library's call. Every failure goes through breakConnection, which tears down,
 * re-marks the whole queue for handing over and schedules the next attempt with doubling back-off.
 */
#include "integration/mqtt_link.h"

#include <QDateTime>
#include <QSocketNotifier>
#include <mosquitto.h>
#include <mutex>
#include <poll.h>

#include "integration/event_topics.h"

namespace vc {

namespace {

// A connection attempt that has no answer from the broker after this long is given up.
constexpr qint64 kConnectDeadlineMs = 10000;

// call_once runs the library's process-wide setup once, even when links are built on several
// threads.
void initLibrary() {
    static std::once_flag once;
    std::call_once(once, [] { mosquitto_lib_init(); });
}

qint64 nowMs() { return QDateTime::currentMSecsSinceEpoch(); }

}  // namespace

MqttLink::MqttLink(QObject *parent) : QObject(parent), tick_(this), retry_(this) {
    initLibrary();
    tick_.setInterval(1000);
    connect(&tick_, &QTimer::timeout, this, [this] {
        if (!mosq_) return;
        // Example: an attempt started at t=0 with no CONNACK yet is broken at the first tick after
        // t=10000 ms.
        if (!connected_ && nowMs() - attemptStartedMs_ > kConnectDeadlineMs) {
            breakConnection(QStringLiteral("no answer from the broker"));
            return;
        }
        // The misc step runs the library's keepalive work. Its result goes through drive like any
        // other step, so a failure there breaks the connection.
        drive(mosquitto_loop_misc(mosq_));
    });
    retry_.setSingleShot(true);
    connect(&retry_, &QTimer::timeout, this, &MqttLink::attempt);
}

MqttLink::~MqttLink() { teardown(); }

void MqttLink::open(const MqttSettings &settings) {
    settings_ = settings;
    open_ = true;
    // An explicit open restarts the back-off at 1 s and tries at once.
    backoffMs_ = 1000;
    attempt();
}

void MqttLink::send(const MqttMessage &message) {
    // A mid of -1 marks a message the library does not hold yet.
    queue_.push_back({message, -1});
    // Example: with the limit at 2000, the 2001st message pushes out the oldest one.
    while (int(queue_.size()) > queueLimit_) {
        // The oldest message goes; if the library holds it, its late acknowledgement finds
        // nothing to remove.
        queue_.pop_front();
        // The front entry is one the library holds only while handed_ > 0, so handed_ shrinks with
        // it and keeps counting the queue's held front.
        if (handed_ > 0) --handed_;
        // droppedSaid_ is cleared only when a connection is accepted, so one outage gives one
        // Dropped note.
        if (!droppedSaid_) {
            droppedSaid_ = true;
            emit note(Note::Dropped, QString::number(queueLimit_));
        }
    }
    // While offline the message just waits. drive hands the whole queue over once the broker
    // accepts.
    if (connected_) handOver();
}

void MqttLink::close() {
    // With open_ false, a retry already under way or scheduled does nothing.
    open_ = false;
    retry_.stop();
    if (mosq_ && connected_) {
        // A clean disconnect sends no will: the offline status is said here.
        // The offline status acknowledged first, then the disconnect written out, then the
        // broker's close awaited: a socket closed with answers unread is reset, and the
        // broker takes a reset for a lost station. Bounded: this thread only.
        const int fd = mosquitto_socket(mosq_);
        // One step: flush pending output, wait up to 20 ms for input, read it. The step returns
        // false only when input was there and reading failed, such as the broker's close. A quiet
        // 20 ms counts as success.
        auto step = [this, fd] {
            if (mosquitto_want_write(mosq_)) mosquitto_loop_write(mosq_, 1);
            pollfd readable{fd, POLLIN, 0};
            return ::poll(&readable, 1, 20) <= 0 || mosquitto_loop_read(mosq_, 1) == MOSQ_ERR_SUCCESS;
        };
        closingMid_ = publishStatus(false);
        // Up to 50 steps of 20 ms for onPublish to clear closingMid_. A read failure ends the wait
        // early.
        for (int waited = 0; closingMid_ != 0 && waited < 1000 && step(); waited += 20) {
        }
        mosquitto_disconnect(mosq_);
        // A further second at most: the broker closing its side makes a read fail and ends the
        // wait.
        for (int waited = 0; waited < 1000 && step(); waited += 20) {
        }
    }
    teardown();
}

void MqttLink::attempt() {
    if (!open_) return;
    teardown();
    const QByteArray clientId = settings_.clientId.toUtf8();
    // clean_session false: the broker keeps the session for this client id across attempts and
    // reconnects.
    mosq_ = mosquitto_new(clientId.constData(), false, this);  // persistent session
    if (!mosq_) {
        breakConnection(QStringLiteral("the MQTT client could not be made"));
        return;
    }
    mosquitto_connect_callback_set(mosq_, &MqttLink::onConnect);
    mosquitto_disconnect_callback_set(mosq_, &MqttLink::onDisconnect);
    mosquitto_publish_callback_set(mosq_, &MqttLink::onPublish);
    mosquitto_message_callback_set(mosq_, &MqttLink::onMessage);
    if (!settings_.user.isEmpty())
        mosquitto_username_pw_set(mosq_, settings_.user.toUtf8().constData(),
                                  settings_.password.isEmpty() ? nullptr : settings_.password.toUtf8().constData());
    if (settings_.tls) {
        int rc = MOSQ_ERR_SUCCESS;
        if (settings_.caFile.isEmpty())
            rc = mosquitto_int_option(mosq_, MOSQ_OPT_TLS_USE_OS_CERTS, 1);
        else
            rc = mosquitto_tls_set(mosq_, settings_.caFile.toUtf8().constData(), nullptr, nullptr, nullptr, nullptr);
        if (rc != MOSQ_ERR_SUCCESS) {
            breakConnection(QStringLiteral("TLS: ") + QString::fromUtf8(mosquitto_strerror(rc)));
            return;
        }
    }
    const QByteArray status = statusTopic(settings_.prefix).toUtf8();
    // A 7-byte retained "offline" at QoS 1, which the broker publishes when the station vanishes
    // without a clean disconnect.
    mosquitto_will_set(mosq_, status.constData(), 7, "offline", 1, true);
    // The connect deadline counts from here, before the non-blocking connect starts.
    attemptStartedMs_ = nowMs();
    const int rc = mosquitto_connect_async(mosq_, settings_.host.toUtf8().constData(), settings_.port,
                                           settings_.keepalive);
    if (rc != MOSQ_ERR_SUCCESS) {
        // MOSQ_ERR_ERRNO means the system error in errno is the real reason.
        breakConnection(rc == MOSQ_ERR_ERRNO ? QString::fromLocal8Bit(strerror(errno))
                                             : QString::fromUtf8(mosquitto_strerror(rc)));
        return;
    }
    const int fd = mosquitto_socket(mosq_);
    // The notifiers are made anew for each attempt, because each fresh client has its own socket.
    reader_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    writer_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Write);
    connect(reader_.get(), &QSocketNotifier::activated, this, [this] { drive(mosquitto_loop_read(mosq_, 1)); });
    connect(writer_.get(), &QSocketNotifier::activated, this, [this] { drive(mosquitto_loop_write(mosq_, 1)); });
    // The write notifier is armed only while the library has output waiting. A writable socket
    // would otherwise wake the loop without end.
    updateWriteInterest();
    tick_.start();
}

void MqttLink::scheduleAttempt() {
    if (!open_) return;
    // Example: the waits go 1, 2, 4, 8, 10, 10… seconds. The current value is used first, then
    // doubled up to kMaxBackoffMs.
    retry_.start(backoffMs_);
    backoffMs_ = std::min(backoffMs_ * 2, kMaxBackoffMs);
}

void MqttLink::breakConnection(const QString &reason) {
    // Captured before teardown clears connected_, so connectionChanged(false) is emitted only for
    // a connection that was up.
    const bool wasUp = connected_;
    teardown();
    // What the library held is handed to the next client again, in order.
    for (Pending &p : queue_) p.mid = -1;
    handed_ = 0;
    if (wasUp) emit connectionChanged(false);
    // Lost is said once per outage, and not at all when the outage began as a refusal already
    // reported.
    if (!lostSaid_ && !refusedSaid_) {
        lostSaid_ = true;
        emit note(Note::Lost, reason);
    }
    scheduleAttempt();
}

void MqttLink::teardown() {
    tick_.stop();
    reader_.reset();
    writer_.reset();
    if (mosq_) mosquitto_destroy(mosq_);
    mosq_ = nullptr;
    connected_ = false;
    // Clearing the flags keeps a destroyed client's CONNACK or disconnect from being read by the
    // next attempt.
    connackArrived_ = false;
    disconnected_ = false;
}

void MqttLink::drive(int rc) {
    if (!mosq_) return;
    // onConnect sets this during the library step that just ran.
    if (connackArrived_) {
        connackArrived_ = false;
        // A nonzero code is the broker's refusal. Refused is noted before breakConnection, which
        // then adds no Lost note.
        if (connackRc_ != 0) {
            const QString why = QString::fromUtf8(mosquitto_connack_string(connackRc_));
            if (!refusedSaid_) {
                refusedSaid_ = true;
                emit note(Note::Refused, why);
            }
            breakConnection(why);
            return;
        }
        connected_ = true;
        backoffMs_ = 1000;
        // The note is given on the first connection or after a reported failure. Reopening after a
        // clean close reconnects without it.
        const bool outage = lostSaid_ || refusedSaid_ || !everConnected_;
        everConnected_ = true;
        lostSaid_ = refusedSaid_ = droppedSaid_ = false;
        if (outage) emit note(Note::isConnected, settings_.host + u':' + QString::number(settings_.port));
        const QByteArray commands = (commandTopicRoot(settings_.prefix) + QStringLiteral("/#")).toUtf8();
        // The command topics are subscribed at QoS 1 on every connection.
        mosquitto_subscribe(mosq_, nullptr, commands.constData(), 1);
        // The retained "online" goes out before the queue, so it precedes every queued message.
        publishStatus(true);
        handOver();
        emit connectionChanged(true);
    }
    // A disconnect reported with a success code is named as a lost connection.
    if (disconnected_ || rc != MOSQ_ERR_SUCCESS) {
        breakConnection(rc == MOSQ_ERR_ERRNO ? QString::fromLocal8Bit(strerror(errno))
                                             : QString::fromUtf8(mosquitto_strerror(rc == MOSQ_ERR_SUCCESS ? MOSQ_ERR_CONN_LOST : rc)));
        return;
    }
    updateWriteInterest();
}

void MqttLink::handOver() {
    while (handed_ < int(queue_.size())) {
        Pending &p = queue_[size_t(handed_)];
        const QByteArray topic = p.message.topic.toUtf8();
        int mid = 0;
        const int rc = mosquitto_publish(mosq_, &mid, topic.constData(), int(p.message.payload.size()),
                                         p.message.payload.constData(), p.message.qos, p.message.retain);
        // These errors concern the message itself, so it is dropped rather than retried.
        if (rc == MOSQ_ERR_INVAL || rc == MOSQ_ERR_PAYLOAD_SIZE || rc == MOSQ_ERR_MALFORMED_UTF8 ||
            rc == MOSQ_ERR_OVERSIZE_PACKET) {
            // No broker would ever take it (a wildcard in the topic, too large): it must not
            // hold back the messages behind it.
            emit note(Note::Unpublishable, p.message.topic + QStringLiteral(": ") + QString::fromUtf8(mosquitto_strerror(rc)));
            // handed_ stays put: the next message moves into this index and is tried next.
            queue_.erase(queue_.begin() + handed_);
            emit pendingChanged(int(queue_.size()));
            continue;
        }
        // Other errors leave this message and all behind it queued and not yet handed.
        if (rc != MOSQ_ERR_SUCCESS) break;  // the connection's failure is seen at the next step
        p.mid = mid;
        ++handed_;
        // The entry leaves the queue as soon as the library has it, and handed_ goes back to count
        // only held QoS 1 entries.
        if (p.message.qos == 0) {  // no acknowledgement will come
            queue_.erase(queue_.begin() + (handed_ - 1));
            --handed_;
        }
    }
    updateWriteInterest();
}

void MqttLink::updateWriteInterest() {
    if (writer_ && mosq_) writer_->setEnabled(mosquitto_want_write(mosq_));
}

int MqttLink::publishStatus(bool online) {
    const QByteArray topic = statusTopic(settings_.prefix).toUtf8();
    const QByteArray payload = online ? QByteArrayLiteral("online") : QByteArrayLiteral("offline");
    int mid = 0;
    mosquitto_publish(mosq_, &mid, topic.constData(), int(payload.size()), payload.constData(), 1, true);
    return mid;
}

void MqttLink::onConnect(mosquitto *, void *self, int rc) {
    auto *link = static_cast<MqttLink *>(self);
    // Called inside a library step on this thread. drive acts on the flag once that step returns.
    link->connackArrived_ = true;
    link->connackRc_ = rc;
}

void MqttLink::onDisconnect(mosquitto *, void *self, int) { static_cast<MqttLink *>(self)->disconnected_ = true; }

void MqttLink::onPublish(mosquitto *, void *self, int mid) {
    auto *link = static_cast<MqttLink *>(self);
    // Clearing closingMid_ ends close's first wait.
    if (mid == link->closingMid_) link->closingMid_ = 0;
    // Only the held front is searched, so a late acknowledgement of a dropped message matches
    // nothing.
    for (int i = 0; i < link->handed_; ++i) {
        if (link->queue_[size_t(i)].mid != mid) continue;
        link->queue_.erase(link->queue_.begin() + i);
        --link->handed_;
        emit link->pendingChanged(int(link->queue_.size()));
        return;
    }
}

void MqttLink::onMessage(mosquitto *, void *self, const mosquitto_message *message) {
    auto *link = static_cast<MqttLink *>(self);
    // The topic and payload are copied into Qt types before the callback returns.
    emit link->messageArrived(QString::fromUtf8(message->topic),
                              QByteArray(static_cast<const char *>(message->payload), message->payloadlen));
}

}  // namespace vc
