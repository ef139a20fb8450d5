/*
 * Signs an event body with HMAC-SHA256 under the shared secret and POSTs it once through a libcurl
 * easy handle, turning curl's result and the HTTP status into a WebhookOutcome. The signature is
 * computed over the exact bytes that are sent. postWebhook builds the handle, its header list and
 * its options, performs one blocking transfer, frees both, and then classifies the result; a curl
 * error is never a delivery, and only a malformed or unsupported URL makes it permanent.
 */
#include "integration/webhook_post.h"

#include <curl/curl.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

namespace vc {

// HMAC writes at most EVP_MAX_MD_SIZE bytes into mac and sets length to the digest size, 32 for
// SHA-256, so the hex part is 64 characters.
QByteArray webhookSignature(const QByteArray &secret, const QByteArray &body) {
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha256(), secret.constData(), int(secret.size()), reinterpret_cast<const unsigned char *>(body.constData()),
         size_t(body.size()), mac, &length);
    return QByteArrayLiteral("sha256=") + QByteArray(reinterpret_cast<const char *>(mac), int(length)).toHex();
}

namespace {

// Write callback that swallows the response body: returning size * count tells curl every byte was
// taken, so the transfer is not aborted as a write error.
size_t discard(char *, size_t size, size_t count, void *) { return size * count; }

}  // namespace

WebhookOutcome postWebhook(const QString &url, const QByteArray &body, const QByteArray &secret, int timeoutSeconds) {
    WebhookOutcome out;
    CURL *curl = curl_easy_init();
    if (!curl) {
        out.detail = QStringLiteral("libcurl could not start");
        return out;
    }
    const QByteArray address = url.toUtf8();
    const QByteArray signature = QByteArrayLiteral("X-Vigilcore-Signature: ") + webhookSignature(secret, body);
    curl_slist *headers = curl_slist_append(nullptr, "Content-Type: application/json");
    headers = curl_slist_append(headers, signature.constData());
    headers = curl_slist_append(headers, "Expect:");  // no 100-continue round trip
    curl_easy_setopt(curl, CURLOPT_URL, address.constData());
    // Only the web: a URL naming another scheme (file:, ftp:) is refused, and no redirect is
    // followed to one.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    // CURLOPT_POSTFIELDS does not copy the data, so body must stay alive until curl_easy_perform
    // returns; the explicit size sends the body whole even when it holds zero bytes.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.constData());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, long(body.size()));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, long(timeoutSeconds));
    // The same value bounds the connect phase and the whole transfer.
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, long(timeoutSeconds));
    // Keeps curl from using signals for its timeouts, as this runs on a worker thread.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &discard);
    const CURLcode rc = curl_easy_perform(curl);
    long status = 0;
    // status stays 0 when no response arrived; it is read before cleanup ends the handle.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    if (rc != CURLE_OK) {
        out.detail = QString::fromUtf8(curl_easy_strerror(rc));
        // Timeouts, refused connections and TLS errors leave permanent false, so the caller
        // retries them.
        out.permanent = rc == CURLE_UNSUPPORTED_PROTOCOL || rc == CURLE_URL_MALFORMAT;
        return out;
    }
    out.detail = QStringLiteral("HTTP %1").arg(status);
    out.delivered = status >= 200 && status < 300;
    // Worked cases: 200 or 204 is delivered; 404 is permanent; 408 and 429 are retried; a 3xx or
    // 500 is neither delivered nor permanent, so it is retried.
    out.permanent = status >= 400 && status < 500 && status != 408 && status != 429;
    return out;
}

}  // namespace vc
