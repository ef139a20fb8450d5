#pragma once
// Thumbnails of stills for the event list: a still found by its Camera row, checked to lie
// in a log folder, decoded at a small size and encoded as JPEG on a pool thread, and kept
// (by the still's real path) so a list shown again costs no decoding. The web thread only
// hands the work out and sends the answer.
#include <QByteArray>
#include <QCache>
#include <QMutex>
#include <QSize>
#include <QString>
#include <QStringList>
#include <memory>

#include "web/server_context.h"
#include "web/server_route.h"

namespace vc {

// Made with std::make_shared: a pool job keeps it until the job is done.
class EventThumbnails : public std::enable_shared_from_this<EventThumbnails> {
public:
    static constexpr QSize kSize{160, 120};
    static constexpr int kKeptKilobytes = 8 * 1024;

    explicit EventThumbnails(WebContext &context);

    // Answers `reply` with the thumbnail of the still in Camera row `row`: 200 with the JPEG;
    // 404 when there is no such still, it cannot be read or its file lies outside the log
    // folders, as for a recording (media_files.h); 503 when the log cannot be read. Web
    // thread; returns at once.
    void answer(qint64 row, const WebReplyPtr &reply);

    struct Result {
        int status = 200;
        QByteArray jpeg;
        QString error;
    };
    // The work of `answer` as a pool thread does it. Blocks.
    Result make(qint64 row, const QString &database, const QStringList &logFolders);

private:
    WebContext &context_;
    QMutex mutex_;  // the pool threads share the kept thumbnails
    QCache<QString, QByteArray> jpegs_{kKeptKilobytes};
};

}  // namespace vc
