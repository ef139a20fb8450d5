#pragma once
// One libcurl easy handle and the requests it carries out, one after another, on the thread
// that calls perform(). The handle keeps its connection cache between requests, so an FTP
// connection is reused while the server keeps it open; mail and POP3 connections end with
// QUIT after each request.
#include <QString>
#include <atomic>
#include <functional>

#include "net/transfer_request.h"

namespace vc {

class CurlSession {
public:
    CurlSession();
    ~CurlSession();
    CurlSession(const CurlSession &) = delete;
    CurlSession &operator=(const CurlSession &) = delete;

    // Blocks the calling (worker) thread until the request ends: done, refused, failed, past
    // its deadline, or `abort` set. `replyLine` is called with every server reply line as it
    // arrives (on this thread).
    TransferResult perform(const TransferRequest &request, const std::atomic_bool &abort,
                           const std::function<void(const QString &)> &replyLine);

private:
    void *handle_ = nullptr;  // CURL *
};

}  // namespace vc
