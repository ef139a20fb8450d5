#pragma once
// Reading an ONVIF camera's stream addresses: the device's clock (so the login token is
// dated in the device's time), its maker and model, its media service, its profiles, and
// the stream URIs of the largest (main) and smallest (sub-stream) profile. Every request
// carries a WS-UsernameToken digest and has its own deadline. Asynchronous on the caller's
// thread: it ends in exactly one `finished` or `failed`.
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <functional>

#include "net/onvif_answers.h"
#include "net/onvif_failure.h"

class QNetworkAccessManager;
class QNetworkReply;

namespace vc {

struct OnvifStreams {
    QString maker, model;
    QString mainUri, subUri;  // as the device gives them, without credentials; sub may be empty
    QSize mainSize, subSize;
    QString mainEncoding, subEncoding;
};

class OnvifStreamQuery : public QObject {
    Q_OBJECT
public:
    explicit OnvifStreamQuery(QObject *parent = nullptr);
    ~OnvifStreamQuery() override;

    // Starts reading the camera whose device service answers at `deviceServiceUrl`; a query
    // still running is dropped (without its signals).
    void start(const QString &deviceServiceUrl, const QString &user, const QString &password);
    void cancel();
    bool isRunning() const { return running_; }
    // Each request's deadline.
    void setRequestTimeout(int ms) { requestTimeoutMs_ = ms; }

signals:
    void finished(const vc::OnvifStreams &streams);
    // `detail`: the device's reason for a refusal, or what was wrong with its reply.
    void failed(vc::OnvifFailure failure, const QString &detail);

private:
    using Handler = std::function<void(const SoapReply &)>;
    void call(const QString &url, const QString &body, bool signedRequest, const Handler &onAnswer);
    void askDeviceInformation();
    void askMediaService(bool throughServices);
    void askProfiles();
    void askStreamUri(const QString &token, const std::function<void(const QString &)> &next);
    void fail(OnvifFailure failure, const QString &detail = QString());

    QNetworkAccessManager *network_ = nullptr;
    QPointer<QNetworkReply> pending_;
    QString deviceUrl_, mediaUrl_, user_, password_;
    qint64 clockOffsetMs_ = 0;  // the device's clock minus ours
    int requestTimeoutMs_ = 5000;
    bool running_ = false;
    QList<MediaProfile> profiles_;
    StreamChoice choice_;
    OnvifStreams result_;
};

}  // namespace vc
