#include "net/transfer_client.h"

#include <curl/curl.h>

#include "net/curl_session.h"
#include "platform/serial_worker.h"

namespace vc {

namespace {
constexpr int kAbandoned = CURLE_ABORTED_BY_CALLBACK;
}

TransferClient::TransferClient(const char *threadName, QObject *parent)
    : QObject(parent), session_(std::make_unique<CurlSession>()), worker_(std::make_unique<SerialWorker>(this, threadName)) {
    qRegisterMetaType<TransferResult>();
}

TransferClient::~TransferClient() {
    abort_ = true;
    worker_.reset();  // runs out the request under way, abandoned at its next progress check
}

bool TransferClient::start(const TransferRequest &request) {
    if (busy_) return false;
    busy_ = true;
    // The worker ends before this object does, so `this` outlives every job; a line still
    // queued when the object goes is dropped with it.
    worker_->run(
        [this, request] {
            if (abort_) {
                TransferResult abandoned;
                abandoned.curlCode = kAbandoned;
                return abandoned;
            }
            return session_->perform(request, abort_, [this](const QString &line) {
                QMetaObject::invokeMethod(this, [this, line] { emit replyLine(line); }, Qt::QueuedConnection);
            });
        },
        [this](TransferResult result) {
            busy_ = false;
            emit requestDone(result);
        });
    return true;
}

}  // namespace vc
