#pragma once
// A client for SMTP, POP3 and FTP requests that never blocks the thread it lives on (the
// main thread): each request runs on the client's own worker thread through libcurl, one at
// a time, and its end comes back as `requestDone`, the server's reply lines as `replyLine`,
// both as queued signals. The client keeps one connection cache, so an FTP connection is
// reused between requests while the server keeps it open.
//
// Destroying the client abandons a request under way at once (libcurl's progress check)
// and waits for the worker to end.
#include <QObject>
#include <atomic>
#include <memory>

#include "net/transfer_request.h"

namespace vc {

class CurlSession;
class SerialWorker;

class TransferClient : public QObject {
    Q_OBJECT
public:
    // `threadName`: the worker's name as `top -H` shows it (15 characters at most).
    explicit TransferClient(const char *threadName, QObject *parent = nullptr);
    ~TransferClient() override;

    // Starts the request; false (and nothing starts) while another one is under way.
    bool start(const TransferRequest &request);
    // A request has started and its requestDone is not delivered yet.
    bool busy() const { return busy_; }

signals:
    void replyLine(const QString &line);
    void requestDone(const vc::TransferResult &result);

private:
    std::unique_ptr<CurlSession> session_;  // used on the worker only
    std::atomic_bool abort_{false};
    bool busy_ = false;
    std::unique_ptr<SerialWorker> worker_;  // last: it ends first, before what it uses
};

}  // namespace vc
