#pragma once
// Small pictures of stills for the event list, read and scaled on the thread pool and kept
// for the rows that are shown again. Main thread.
#include <QCache>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QSize>
#include <QString>

namespace vc {

class ThumbnailCache : public QObject {
    Q_OBJECT
public:
    static constexpr int kKept = 400;

    explicit ThumbnailCache(QSize size = QSize(64, 48), QObject *parent = nullptr);
    ~ThumbnailCache() override;

    // The picture when it is at hand; otherwise a null image and its reading starts
    // (`ready` follows). A file that cannot be read stays null and is not tried again.
    QImage get(const QString &file);
    QSize size() const { return size_; }

signals:
    void ready(const QString &file);

private:
    void arrived(const QString &file, const QImage &image);

    QSize size_;
    QCache<QString, QImage> images_;
    QSet<QString> reading_;
    QSet<QString> unreadable_;
};

}  // namespace vc
