#pragma once
// A small HTTPS client for the console's tests: QNetworkAccessManager that trusts exactly one
// certificate (the station's self-signed one, by its SHA-256 fingerprint), keeps its cookies,
// never follows redirects (the tests look at them) and waits for each answer.
#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QUrlQuery>

#include "support/wait.h"

namespace vc::testing {

struct WebAnswer {
    int status = 0;  // 0: no HTTP answer (refused, TLS failed, timed out)
    QByteArray body;
    QList<QNetworkReply::RawHeaderPair> headers;
    QString error;
    QByteArray header(const QByteArray &name) const {
        for (const auto &h : headers)
            if (h.first.compare(name, Qt::CaseInsensitive) == 0) return h.second;
        return {};
    }
    QString text() const { return QString::fromUtf8(body); }
};

class WebClient {
public:
    WebClient(quint16 port, QString fingerprint) : port_(port), fingerprint_(std::move(fingerprint)) {
        nam_.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    }

    QUrl url(const QString &path) const {
        return QUrl(QStringLiteral("https://127.0.0.1:%1%2").arg(port_).arg(path));
    }

    WebAnswer get(const QString &path, const QList<QPair<QByteArray, QByteArray>> &headers = {}) {
        QNetworkRequest request(url(path));
        for (const auto &h : headers) request.setRawHeader(h.first, h.second);
        return wait(nam_.get(request));
    }

    // A form POST; `withCsrf` adds the session's token (read from a page first).
    WebAnswer post(const QString &path, QList<QPair<QString, QString>> fields, bool withCsrf = true,
                   const QList<QPair<QByteArray, QByteArray>> &headers = {}) {
        if (withCsrf) fields.append({QStringLiteral("csrf"), csrf()});
        QUrlQuery form;
        for (const auto &f : fields)
            form.addQueryItem(QString::fromUtf8(QUrl::toPercentEncoding(f.first)),
                              QString::fromUtf8(QUrl::toPercentEncoding(f.second)));
        QNetworkRequest request(url(path));
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
        for (const auto &h : headers) request.setRawHeader(h.first, h.second);
        return wait(nam_.post(request, form.query(QUrl::FullyEncoded).toUtf8()));
    }

    // Logs in; true when the console answered with a session cookie and a redirect.
    bool login(const QString &user, const QString &password) {
        const WebAnswer a = post(QStringLiteral("/login"), {{"user", user}, {"password", password}}, false);
        return a.status == 303 && a.header("Set-Cookie").startsWith("vc_session=");
    }

    // The session's CSRF token, as the pages carry it.
    QString csrf() {
        if (csrf_.isEmpty()) {
            static const QRegularExpression field(QStringLiteral("name=\"csrf\" value=\"([0-9a-f]+)\""));
            const QRegularExpressionMatch m = field.match(get(QStringLiteral("/status")).text());
            csrf_ = m.hasMatch() ? m.captured(1) : QString();
        }
        return csrf_;
    }
    void forgetCsrf() { csrf_.clear(); }
    QNetworkAccessManager &manager() { return nam_; }

private:
    WebAnswer wait(QNetworkReply *reply) {
        QObject::connect(reply, &QNetworkReply::sslErrors, reply, [this, reply](const QList<QSslError> &errors) {
            const QByteArray seen =
                reply->sslConfiguration().peerCertificate().digest(QCryptographicHash::Sha256).toHex().toUpper();
            if (QString::fromLatin1(seen) == QString(fingerprint_).remove(u':')) reply->ignoreSslErrors(errors);
        });
        WebAnswer a;
        waitUntil([reply] { return reply->isFinished(); }, 20000);
        a.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        a.body = reply->readAll();
        a.headers = reply->rawHeaderPairs();
        a.error = reply->errorString();
        reply->deleteLater();
        return a;
    }

    quint16 port_;
    QString fingerprint_;
    QString csrf_;
    QNetworkAccessManager nam_;
};

}  // namespace vc::testing
