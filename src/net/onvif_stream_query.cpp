/*
 * Drives a chain of SOAP calls, each one started from the previous call's answer handler. The
 * chain is the unsigned GetSystemDateAndTime, then GetDeviceInformation, then GetCapabilities (or
 * GetServices if that fails), then GetProfiles on the media service, then GetStreamUri for the
 * main profile and after it the sub profile. Only one reply is outstanding at a time, held in
 * pending_. call() sorts out transport, size, HTTP and login failures, and the handlers sort out
 * the rest. The chain ends in finished or in fail(), and either way running_ is cleared.
 */
#include "net/onvif_stream_query.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRandomGenerator>

#include "net/onvif_soap.h"

namespace vc {

namespace {

QString deviceRequest(const char *operation, const QString &inner = QString()) {
    // The operation becomes an element in the device namespace. For example,
    // "GetDeviceInformation" gives <GetDeviceInformation
    // xmlns="...device/wsdl"></GetDeviceInformation>. `inner` goes in unescaped.
    return QStringLiteral("<%1 xmlns=\"%2\">%3</%1>").arg(QLatin1String(operation), QLatin1String(OnvifDeviceNs), inner);
}

QString mediaRequest(const char *operation, const QString &inner = QString()) {
    return QStringLiteral("<%1 xmlns=\"%2\">%3</%1>").arg(QLatin1String(operation), QLatin1String(OnvifMediaNs), inner);
}

// Faults by which devices refuse a login (ONVIF's own, and WS-Security's).
bool isLoginFault(const SoapReply &reply) {
    // faultCode has already lost its prefix in readFault, so "ter:NotAuthorized" matches here. The
    // comparison is exact and case-sensitive.
    return reply.kind == SoapReply::Kind::Fault &&
           (reply.faultCode == QLatin1String("NotAuthorized") || reply.faultCode == QLatin1String("FailedAuthentication") ||
            reply.faultCode == QLatin1String("InvalidSecurityToken") || reply.faultCode == QLatin1String("InvalidSecurity"));
}

QByteArray freshNonce() {
    QByteArray nonce(16, Qt::Uninitialized);
    // Fills the 16 bytes as four 32-bit words from the system random source.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(nonce.data()), nonce.size() / 4);
    return nonce;
}

}  // namespace

OnvifStreamQuery::OnvifStreamQuery(QObject *parent) : QObject(parent), network_(new QNetworkAccessManager(this)) {}

// Cancelling in the destructor aborts any reply still outstanding. Its handler then finds pending_
// no longer pointing at it and emits nothing.
OnvifStreamQuery::~OnvifStreamQuery() { cancel(); }

void OnvifStreamQuery::start(const QString &deviceServiceUrl, const QString &user, const QString &password) {
    // A query still running is dropped first, so its replies cannot feed this one.
    cancel();
    running_ = true;
    deviceUrl_ = deviceServiceUrl;
    mediaUrl_.clear();
    user_ = user;
    password_ = password;
    clockOffsetMs_ = 0;
    result_ = {};
    // Devices answer the time before any login; a token dated more than a few minutes off
    // the device's clock is refused like a wrong password.
    call(deviceUrl_, deviceRequest("GetSystemDateAndTime"), false, [this](const SoapReply &reply) {
        const QDateTime clock = deviceClock(reply);
        // The offset is the device's clock minus ours. If the device reads 12:05:00 while we read
        // 12:00:00, the offset is +300000 ms, and it is added to every token's Created time. A
        // fault or a missing clock leaves the offset at 0.
        if (clock.isValid()) clockOffsetMs_ = QDateTime::currentDateTimeUtc().msecsTo(clock);
        // The chain goes on whatever the clock answer held. A device that sends no time is still
        // asked with our own clock.
        askDeviceInformation();
    });
}

void OnvifStreamQuery::cancel() {
    running_ = false;
    if (QNetworkReply *reply = pending_) {
        // abort() makes the reply emit finished. Clearing pending_ first lets the handler see the
        // reply is no longer awaited and return without failing.
        pending_ = nullptr;  // its finished handler sees it is no longer awaited
        reply->abort();
    }
}

void OnvifStreamQuery::fail(OnvifFailure failure, const QString &detail) {
    running_ = false;
    emit failed(failure, detail);
}

void OnvifStreamQuery::call(const QString &url, const QString &body, bool signedRequest, const Handler &onAnswer) {
    UsernameToken token;
    if (signedRequest)
        token = {user_, password_, freshNonce(), QDateTime::currentDateTimeUtc().addMSecs(clockOffsetMs_)};
    QNetworkRequest request{QUrl(url)};
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/soap+xml; charset=utf-8"));
    // When this transfer deadline expires, the reply is aborted with OperationCanceledError, and
    // the finished handler reads that as no answer.
    request.setTransferTimeout(requestTimeoutMs_);
    QNetworkReply *reply = network_->post(request, soapRequest(body, token));
    // pending_ is a QPointer, so it also becomes null if the reply object is deleted.
    pending_ = reply;
    // A device that streams without end is cut off at the size no answer of ours needs.
    connect(reply, &QNetworkReply::downloadProgress, this, [reply](qint64 received, qint64) {
        if (received <= SoapReplyMaxBytes) return;
        // The mark tells the finished handler that this abort was over size, so it reports Garbage
        // and not a timeout.
        reply->setProperty("oversize", true);
        reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, signedRequest, onAnswer] {
        reply->deleteLater();
        // Replies from a cancelled or earlier step are ignored. A cancel() also ends in
        // OperationCanceledError, but it stops here before that error is read.
        if (reply != pending_) return;  // cancelled or replaced
        pending_ = nullptr;
        if (reply->property("oversize").toBool())
            return fail(OnvifFailure::Garbage, QStringLiteral("reply larger than 1 MiB"));
        if (reply->error() == QNetworkReply::OperationCanceledError)  // the deadline passed
            return fail(OnvifFailure::NoAnswer, QStringLiteral("no reply within %1 s").arg(requestTimeoutMs_ / 1000.0));
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QByteArray data = reply->readAll();
        // For an empty body: 401 or 403 means a wrong password, and status 0 (no HTTP response at
        // all) means no answer, with Qt's error text. Anything else is Garbage; for example, an
        // empty HTTP 500 gives "HTTP 500 without a reply".
        if (data.isEmpty()) {
            if (status == 401 || status == 403) return fail(OnvifFailure::WrongPassword);
            if (status == 0) return fail(OnvifFailure::NoAnswer, reply->errorString());
            return fail(OnvifFailure::Garbage, QStringLiteral("HTTP %1 without a reply").arg(status));
        }
        const SoapReply soap = parseSoapReply(data);
        if (soap.kind == SoapReply::Kind::Malformed) {
            // Some devices refuse a login with an HTTP page rather than a SOAP fault.
            if (status == 401) return fail(OnvifFailure::WrongPassword);
            return fail(OnvifFailure::Garbage, soap.problem);
        }
        // Login faults are checked only on signed requests. A fault on the unsigned clock request
        // goes to its handler instead.
        if (signedRequest && isLoginFault(soap)) return fail(OnvifFailure::WrongPassword, soap.faultReason);
        // The handler receives either an answer or a fault that is not a login fault, and it
        // decides what that fault means for its own step.
        onAnswer(soap);
    });
}

void OnvifStreamQuery::askDeviceInformation() {
    call(deviceUrl_, deviceRequest("GetDeviceInformation"), true, [this](const SoapReply &reply) {
        // Maker and model are a courtesy: a device that keeps them to itself is still asked
        // for its streams.
        if (reply.kind == SoapReply::Kind::Answer) std::tie(result_.maker, result_.model) = deviceMakerModel(reply);
        askMediaService(false);
    });
}

void OnvifStreamQuery::askMediaService(bool throughServices) {
    // GetCapabilities is what every Profile S device answers; newer devices that dropped it
    // list their services instead.
    const QString body = throughServices
                             ? deviceRequest("GetServices", QStringLiteral("<IncludeCapability>false</IncludeCapability>"))
                             : deviceRequest("GetCapabilities", QStringLiteral("<Category>All</Category>"));
    call(deviceUrl_, body, true, [this, throughServices](const SoapReply &reply) {
        // A fault or an answer without a usable address gives an empty URL. GetCapabilities is
        // tried first, then GetServices once, then the query fails with NoMediaService.
        mediaUrl_ = reply.kind == SoapReply::Kind::Answer ? mediaServiceUrl(reply) : QString();
        if (!mediaUrl_.isEmpty()) return askProfiles();
        if (!throughServices) return askMediaService(true);
        fail(OnvifFailure::NoMediaService);
    });
}

void OnvifStreamQuery::askProfiles() {
    call(mediaUrl_, mediaRequest("GetProfiles"), true, [this](const SoapReply &reply) {
        if (reply.kind == SoapReply::Kind::Fault) {
            // A media service that does not know GetProfiles is treated as no media service at
            // all.
            if (reply.faultCode == QLatin1String("ActionNotSupported")) return fail(OnvifFailure::NoMediaService);
            return fail(OnvifFailure::Refused, reply.faultReason);
        }
        profiles_ = mediaProfiles(reply);
        choice_ = chooseStreams(profiles_);
        // An answer with no tokened profiles leaves main at -1. A list of profiles without sizes
        // still yields main 0.
        if (choice_.main < 0) return fail(OnvifFailure::NoProfile);
        const MediaProfile &main = profiles_[choice_.main];
        result_.mainSize = main.resolution;
        result_.mainEncoding = main.encoding;
        // The main URI is asked for first, and the sub-stream only from inside its callback.
        // profiles_ and choice_ stay set until these callbacks run.
        askStreamUri(main.token, [this](const QString &uri) {
            result_.mainUri = uri;
            if (choice_.sub < 0) {
                running_ = false;
                return emit finished(result_);
            }
            const MediaProfile &sub = profiles_[choice_.sub];
            result_.subSize = sub.resolution;
            result_.subEncoding = sub.encoding;
            askStreamUri(sub.token, [this](const QString &subUri) {
                result_.subUri = subUri;
                running_ = false;
                emit finished(result_);
            });
        });
    });
}

void OnvifStreamQuery::askStreamUri(const QString &token, const std::function<void(const QString &)> &next) {
    const QString inner = QStringLiteral(
                              "<StreamSetup><Stream xmlns=\"http://www.onvif.org/ver10/schema\">RTP-Unicast</Stream>"
                              "<Transport xmlns=\"http://www.onvif.org/ver10/schema\"><Protocol>RTSP</Protocol>"
                              "</Transport></StreamSetup><ProfileToken>%1</ProfileToken>")
                              .arg(token.toHtmlEscaped());
    call(mediaUrl_, mediaRequest("GetStreamUri", inner), true, [this, next](const SoapReply &reply) {
        // Any fault here, ActionNotSupported included, ends the query as Refused with the device's
        // reason.
        if (reply.kind == SoapReply::Kind::Fault) return fail(OnvifFailure::Refused, reply.faultReason);
        const QString uri = streamUri(reply);
        // streamUri returns empty for text that is missing or has no scheme or host.
        if (uri.isEmpty()) return fail(OnvifFailure::Garbage, QStringLiteral("GetStreamUri gave no stream address"));
        next(uri);
    });
}

}  // namespace vc
