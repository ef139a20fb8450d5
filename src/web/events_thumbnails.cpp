/*
 * Serves still thumbnails for the event list. answer reads the database path and the log folders
 * on the web thread, then runs make on a pool thread and hands the result back to the web thread.
 * make resolves the row through findMediaFile, returns a kept JPEG when one exists under the
 * mutex, and otherwise decodes the image at kSize, encodes it at quality 80 and keeps it.
 */
#include "web/events_thumbnails.h"

#include <QBuffer>
#include <QImage>

#include "core/scaled_image.h"
#include "platform/pool_job.h"
#include "web/events_files.h"
#include "web/media_files.h"

namespace vc {

EventThumbnails::EventThumbnails(WebContext &context) : context_(context) {}

EventThumbnails::Result EventThumbnails::make(qint64 row, const QString &database, const QStringList &logFolders) {
    const MediaFile found = findMediaFile(database, row, logFolders);
    if (!found.found() || found.type != QLatin1String("P"))
        return {found.found() ? 404 : found.httpStatus(), {}, QStringLiteral("No such still.")};
    const QString file = found.path;
    {
        // The lock covers only the cache lookup, so decoding runs unlocked. Two threads may decode
        // the same still at once; the later insert replaces the earlier one.
        QMutexLocker lock(&mutex_);
        if (const QByteArray *kept = jpegs_.object(file)) return {200, *kept, {}};
    }
    const QImage image = readScaledImage(file, kSize);
    if (image.isNull()) return {404, {}, QStringLiteral("the still of row %1 cannot be read").arg(row)};
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 80);
    QMutexLocker lock(&mutex_);
    // The cost is in kilobytes and at least 1, against a total of 8192. For example, a 6 KB JPEG
    // costs 6 and a 500-byte one costs 1.
    jpegs_.insert(file, new QByteArray(jpeg), int(qMax<qsizetype>(1, jpeg.size() / 1024)));
    return {200, jpeg, {}};
}

void EventThumbnails::answer(qint64 row, const WebReplyPtr &reply) {
    const QString database = context_.folders.database();
    const QStringList logFolders = stationLogFolders(*context_.snapshot.current(), context_.folders);
    runOnPool([self = shared_from_this(), row, database, logFolders, reply, calls = context_.calls]() mutable {
        Result result = self->make(row, database, logFolders);
        // The reply moves on: its last owner is the web thread, the only one that may answer it.
        calls.onWebThread([reply = std::move(reply), result = std::move(result)] {
            if (result.status != 200) {
                reply->error(result.status, result.error, false);
                return;
            }
            // A row's still never changes; the browser may keep it for the session.
            reply->addHeader("Cache-Control", "private, max-age=86400");
            reply->send(200, "image/jpeg", result.jpeg);
        });
    });
}

}  // namespace vc
