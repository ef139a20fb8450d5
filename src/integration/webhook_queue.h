#pragma once
// The webhooks' deliveries waiting on disk, one file per delivery ("<sequence>.hook": the URL
// on the first line, the body after it), so a restart of the station loses none. Oldest
// first by sequence; bounded: beyond the limit the oldest go. Used on one worker thread.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace vc {

struct WebhookDelivery {
    QString file;
    QString url;
    QByteArray body;
};

class WebhookQueue {
public:
    static constexpr int kLimit = 1000;

    explicit WebhookQueue(const QString &folder, int limit = kLimit);
    // Written atomically; false when the folder cannot take it. `dropped` counts the oldest
    // deliveries removed to keep within the limit.
    bool add(const QString &url, const QByteArray &body, int *dropped = nullptr);
    // The oldest delivery that can be read; files that cannot be read are removed.
    std::optional<WebhookDelivery> oldest();
    void remove(const WebhookDelivery &delivery);
    int size() const;

private:
    QStringList files() const;

    QString folder_;
    int limit_;
    qint64 next_ = 0;
};

}  // namespace vc
