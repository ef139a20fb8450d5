#pragma once
// One webhook delivery: the event's JSON POSTed to a URL through libcurl, signed with the
// shared secret (HMAC-SHA256 of the body, hex, in "X-Vigilcore-Signature: sha256=<hex>"),
// within a deadline. Blocks the calling worker thread.
#include <QByteArray>
#include <QString>

namespace vc {

// "sha256=" + the lower-case hex HMAC-SHA256 of `body` under `secret`.
QByteArray webhookSignature(const QByteArray &secret, const QByteArray &body);

struct WebhookOutcome {
    bool delivered = false;  // a 2xx answer
    bool permanent = false;  // refused for good (a 4xx other than 408 and 429): trying again cannot help
    QString detail;          // curl's error or "HTTP <status>"
};

WebhookOutcome postWebhook(const QString &url, const QByteArray &body, const QByteArray &secret, int timeoutSeconds);

}  // namespace vc
