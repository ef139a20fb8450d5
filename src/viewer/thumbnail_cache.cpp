/*
 * get() answers from the QCache, or starts one read on the pool for a file not yet tried.
 * arrived() records the result on the main thread and emits ready, after which the caller calls
 * get() again to fetch the image.
 */
#include "viewer/thumbnail_cache.h"

#include <QCoreApplication>
#include <QPointer>

#include "core/scaled_image.h"
#include "platform/pool_job.h"

namespace vc {

// kKept is the cache's total cost; each insert costs 1, so at most 400 images are kept, owned and
// deleted by the QCache.
ThumbnailCache::ThumbnailCache(QSize size, QObject *parent) : QObject(parent), size_(size), images_(kKept) {}

ThumbnailCache::~ThumbnailCache() = default;

QImage ThumbnailCache::get(const QString &file) {
    if (const QImage *image = images_.object(file)) return *image;
    // reading_ stops a second read of a file whose first read is still under way, and unreadable_
    // stops a failed file from being read again.
    if (file.isEmpty() || reading_.contains(file) || unreadable_.contains(file)) return {};
    reading_.insert(file);
    QPointer<ThumbnailCache> self(this);
    // Copied, so the pool job never touches the cache object itself.
    const QSize size = size_;
    runOnPool([self, file, size] {
        const QImage image = readScaledImage(file, size);
        // Delivered through the application object: the cache may be gone by then, which
        // only the main thread can tell.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [self, file, image] {
            if (self) self->arrived(file, image);
        }, Qt::QueuedConnection);
    });
    return {};
}

void ThumbnailCache::arrived(const QString &file, const QImage &image) {
    reading_.remove(file);
    // A null image marks the file unreadable. ready is emitted either way, so whoever waits stops
    // waiting.
    if (image.isNull()) unreadable_.insert(file);
    else images_.insert(file, new QImage(image));
    emit ready(file);
}

}  // namespace vc
