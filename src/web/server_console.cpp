/*
 * Runs the web console on a thread of its own and keeps a snapshot of the station's state for its
 * pages. start loads the TLS identity and checks the accounts. It then builds sessions, throttle,
 * routes and the HTTP server, plus a CallGate between this object and the server and a WebContext
 * through which route handlers reach the station. Camera, arming and log signals only call
 * publishSoon, which gathers a burst into one snapshot. Free space and earlier errors are read in
 * pool jobs and come back through the gate. stop undoes all of it, and start always calls stop
 * first, so start may be called again.
 */
#include "web/server_console.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QSslConfiguration>
#include <sqlite3.h>

#include "alarm/arming_control.h"
#include "camera/camera_slots.h"
#include "platform/pool_job.h"
#include "platform/volumes.h"
#include "settings/settings_keys.h"
#include "settings/system_settings.h"
#include "eventlog/event_log.h"
#include "recording/recording_control.h"
#include "core/log_folder.h"
#include "web/server_http.h"
#include "web/events_pages.h"
#include "web/media_pages.h"
#include "web/server_pages.h"
#include "web/session_store.h"
#include "web/session_throttle.h"

namespace vc {
namespace {

// Delay that gathers a burst of changes into one snapshot.
constexpr int kPublishDelayMs = 100;
// Free space is measured every ten seconds.
constexpr int kVolumeMeasureMs = 10000;
// Most error lines the snapshot carries, counting both those read from the database and those
// logged since.
constexpr int kLastErrors = 10;

}  // namespace

void WebContext::logChange(const WebRequest &request, const QString &what) const {
    // The line reads: the log_web_change text, the user, a colon and space, then what was done, at
    // the plain grade.
    logLine(msg(QStringLiteral("log_web_change")) + request.user + QStringLiteral(": ") + what, grade::Plain);
}

void WebContext::logLine(const QString &text, int grade) const {
    EventLog *log = &station.log;
    // Handed to calls.post instead of written here, so a handler on another thread never touches
    // EventLog itself.
    calls.post([log, text, grade] { log->logLine(text, grade); });
}

WebConsole::WebConsole(const WebStation &station, QObject *parent)
    : QObject(parent), station_(station), accounts_(station.folders.profile()), volumes_(makeSystemVolumes()) {
    // Single shot, so publishSoon starts it once and every call until it fires is absorbed.
    publishTimer_.setSingleShot(true);
    publishTimer_.setInterval(kPublishDelayMs);
    connect(&publishTimer_, &QTimer::timeout, this, &WebConsole::publishSnapshot);
    volumeTimer_.setInterval(kVolumeMeasureMs);
    connect(&volumeTimer_, &QTimer::timeout, this, &WebConsole::measureVolumes);
}

WebConsole::~WebConsole() {
    stop();
}

void WebConsole::publishSoon() {
    // The timer is started only when idle: a flood of changes gives one snapshot 100 ms after the
    // first, and new changes never push it later.
    if (!publishTimer_.isActive()) publishTimer_.start();
}

void WebConsole::publishSnapshot() {
    // A new snapshot is built and moved into the board each time; this object does not change it
    // after publish.
    auto snap = std::make_shared<StationSnapshot>();
    snap->taken = QDateTime::currentDateTime();
    snap->version = QStringLiteral(VIGILCORE_VERSION);
    snap->logFolder = station_.logFolder.path();
    snap->systemArmed = station_.arming.systemArmed();
    CameraSlots &cameras = station_.cameras;
    for (int n = 0; n < CameraSlots::kCount; ++n) {
        const CameraSlot &slot = cameras.slot(n);
        CameraSnapshot c;
        c.number = n;
        c.name = cameraName(slot, station_.texts);
        // on and configured are both the capture's connected state; signal is true only while
        // connected and not lost.
        c.configured = slot.capture().isConnected();
        c.on = c.configured;
        c.armed = slot.armed();
        c.recording = slot.recording();
        c.signal = c.configured && !slot.capture().isSignalLost();
        c.motion = slot.light() == LightState::Motion;
        snap->cameras.append(c);
    }
    // Until the pool jobs of measureVolumes and readLastErrors answer, these hold nothing from
    // them.
    snap->volumes = lastVolumes_;
    snap->lastErrors = lastErrors_;
    snap->settings = station_.settings.list();
    board_.publish(std::move(snap));
}

void WebConsole::measureVolumes() {
    // statvfs may wait on a disk: a pool job, the answer back here.
    std::shared_ptr<VolumeLayer> layer = volumes_;
    const QString logFolder = station_.logFolder.path();
    // Nothing is measured before start or after stop. The job keeps its own copy of the gate, and
    // once stop closes it the answer never runs, so self is not used after the console stops.
    if (!gate_) return;
    std::shared_ptr<CallGate> gate = gate_;
    WebConsole *self = this;
    runOnPool([layer, logFolder, gate, self] {
        QVector<VolumeSnapshot> found;
        const QString logVolume = layer->volumeOf(logFolder);
        for (const QString &root : layer->volumes())
            found.append(VolumeSnapshot{root, layer->freeMb(root), layer->totalMb(root), root == logVolume});
        gate->toMain([self, found] {
            self->lastVolumes_ = found;
            self->publishSoon();
        });
    });
}

void WebConsole::readLastErrors() {
    // What went wrong before the console started, from the event database, read-only on a
    // pool thread; lines logged since are put before them.
    std::shared_ptr<CallGate> gate = gate_;
    WebConsole *self = this;
    const QString database = station_.folders.database();
    runOnPool([gate, self, database] {
        QStringList found;
        sqlite3 *db = nullptr;
        if (sqlite3_open_v2(database.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            // Waits up to a second when another connection holds the database locked.
            sqlite3_busy_timeout(db, 1000);
            sqlite3_stmt *st = nullptr;
            // Newest first: at most kLastErrors rows of the error grade, each shown as "Time:
            // Msg".
            if (sqlite3_prepare_v2(db, "SELECT Time, Msg FROM System WHERE Grade = ?1 ORDER BY rowid DESC LIMIT ?2", -1, &st,
                                   nullptr) == SQLITE_OK) {
                sqlite3_bind_int(st, 1, grade::Error);
                sqlite3_bind_int(st, 2, kLastErrors);
                while (sqlite3_step(st) == SQLITE_ROW)
                    found << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0))) +
                                 QStringLiteral(": ") +
                                 QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 1)));
            }
            sqlite3_finalize(st);
        }
        // Called even when open failed, since sqlite3_open_v2 can still return a handle that must
        // be closed; finalize on a null statement does nothing.
        sqlite3_close(db);
        gate->toMain([self, found] {
            for (const QString &line : found) {
                // Lines logged since start are already at the front; database lines only fill what
                // is left. With 3 logged since and 10 read, the list holds those 3 and the newest
                // 7.
                if (self->lastErrors_.size() >= kLastErrors) break;
                self->lastErrors_.append(line);
            }
            self->publishSoon();
        });
    });
}

void WebConsole::start() {
    // Tears down any earlier server before a new one is built.
    stop();
    SystemSettings &s = station_.settings;
    const InterfaceTexts &texts = station_.texts;
    identity_ = loadWebIdentity(station_.folders.profile(), s.get(keys::WebCertificate), s.get(keys::WebKey));
    if (!identity_.ok()) {
        // With no usable identity nothing is built: report logs the problem and emits failed.
        report(identity_.problem, 0);
        return;
    }
    if (identity_.made)
        station_.log.logLine(texts.msg(QStringLiteral("log_web_made_certificate")) + station_.folders.profile(),
                               grade::Plain);
    station_.log.logLine(texts.msg(QStringLiteral("log_web_fingerprint")) + identity_.fingerprint, grade::Plain);
    // A users file that cannot be read lets nobody in; it is kept aside at the first change.
    if (const QString problem = accounts_.problem(); !accounts_.hasAdmin() && !problem.isEmpty())
        station_.log.logLine(texts.msg(QStringLiteral("log_web_users_unreadable")) + accounts_.path() +
                                 QStringLiteral(" (") + problem + u')',
                             grade::Error);
    if (!accounts_.hasAdmin()) station_.log.logLine(texts.msg(QStringLiteral("log_web_no_admin")), grade::Warning);

    WebServerSetup setup;
    const QString bind = s.get(keys::ListenAddress).trimmed();
    // An empty setting listens on every interface; text that is not a numeric address gives a null
    // QHostAddress and ends start here.
    setup.address = bind.isEmpty() ? QHostAddress(QHostAddress::Any) : QHostAddress(bind);
    if (setup.address.isNull()) {
        report(QStringLiteral("the listen address %1 is no numeric address").arg(bind), 0);
        return;
    }
    setup.port = quint16(s.get(keys::WebPort));
    setup.redirectPort = quint16(s.get(keys::WebRedirectPort));
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(identity_.certificate);
    tls.setPrivateKey(identity_.key);
    tls.setProtocol(QSsl::TlsV1_2OrLater);
    // Clients are not asked for a certificate; only the server presents one.
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    setup.tls = tls;

    sessions_ = std::make_unique<SessionStore>(std::chrono::minutes(s.get(keys::WebIdleMinutes)));
    throttle_ = std::make_unique<LoginThrottle>();
    routes_ = std::make_unique<WebRoutes>();
    server_ = new WebHttpServer(*routes_, accounts_, *sessions_, setup);
    gate_ = std::make_shared<CallGate>(this, server_);
    // Made after the gate it wraps. Its hook adder fills stopHooks_, which stop runs first, and
    // its publish callback publishes at once, bypassing the timer.
    context_.reset(new WebContext{station_, station_.folders, board_, MainThreadCalls(gate_), accounts_,
                                  [this](std::function<void()> hook) { stopHooks_.push_back(std::move(hook)); },
                                  [this] { publishSnapshot(); }, texts});
    // Routes come only now, because every feature captures context_.
    addRoutes();

    for (int n = 0; n < CameraSlots::kCount; ++n) {
        CameraSlot &slot = station_.cameras.slot(n);
        // Kept in watches_ so stop can cut exactly these connections.
        watches_ << connect(&slot, &CameraSlot::changed, this, &WebConsole::publishSoon);
        watches_ << connect(&slot.capture(), &CaptureControl::signalLost, this, &WebConsole::publishSoon);
        watches_ << connect(&slot.capture(), &CaptureControl::signalRestored, this, &WebConsole::publishSoon);
    }
    watches_ << connect(&station_.arming, &ArmingControl::systemArmChanged, this, &WebConsole::publishSoon);
    watches_ << connect(&station_.log, &EventLog::lineLogged, this, [this](const LogLine &line) {
        if (line.marker.size() != 4) return;  // the error grade's marker: errors only, not alarms
        // Newest first, trimmed to kLastErrors from the old end.
        lastErrors_.prepend(line.viewText());
        while (lastErrors_.size() > kLastErrors) lastErrors_.removeLast();
        publishSoon();
    });
    // One snapshot at once, so pages have data before the pool jobs answer.
    publishSnapshot();
    readLastErrors();
    measureVolumes();
    volumeTimer_.start();

    thread_ = new QThread;
    thread_->setObjectName(QStringLiteral("web:http"));
    server_->moveToThread(thread_);
    // The server lives on its own thread and is deleted there when the thread finishes, which is
    // why stop only clears the pointer.
    connect(thread_, &QThread::finished, server_, &QObject::deleteLater);
    thread_->start();
    WebHttpServer *server = server_;
    std::shared_ptr<CallGate> gate = gate_;
    WebConsole *self = this;
    // listenAll runs on the server's thread; the outcome crosses back through the gate to report,
    // which logs it and emits listening or failed.
    gate_->toWeb([server, gate, self] {
        const QString problem = server->listenAll();
        const quint16 port = server->httpsPort();
        gate->toMain([self, problem, port] { self->report(problem, port); });
    });
}

void WebConsole::report(const QString &problem, quint16 port) {
    const InterfaceTexts &texts = station_.texts;
    if (!problem.isEmpty()) {
        problem_ = problem;
        station_.log.logLine(texts.msg(QStringLiteral("log_web_failed")) + problem, grade::Error);
        emit failed(problem);
        return;
    }
    listeningPort_ = port;
    station_.log.logLine(texts.msg(QStringLiteral("log_web_listening")) + QString::number(port), grade::Plain);
    emit listening(port);
}

void WebConsole::stop() {
    // Hooks run before anything is torn down.
    for (auto &hook : stopHooks_) hook();
    stopHooks_.clear();
    for (const auto &c : watches_) disconnect(c);
    watches_.clear();
    volumeTimer_.stop();
    publishTimer_.stop();
    if (gate_) gate_->close();  // nothing reaches either side from here on
    gate_.reset();
    if (thread_) {
        // quit, then wait until the thread has ended; its finished signal is what deletes the
        // server.
        thread_->quit();
        thread_->wait();
        delete thread_;
        thread_ = nullptr;
        server_ = nullptr;  // deleted on its thread as it ended
    }
    context_.reset();
    routes_.reset();
    sessions_.reset();
    throttle_.reset();
    // A stopped console reports neither a port nor a problem.
    listeningPort_ = 0;
    problem_.clear();
}

void WebConsole::addRoutes() {
    // Every feature's routes, one line each.
    addServerRoutes(*routes_, *context_, *sessions_, *throttle_);
    addStatusPage(*routes_, *context_);
    addUserPages(*routes_, *context_, *sessions_);
    addSettingsPages(*routes_, *context_);
    addEventsPages(*routes_, *context_);
    addLivePages(*routes_, *context_);
    addPlaybackPages(*routes_, *context_);
}

}  // namespace vc
