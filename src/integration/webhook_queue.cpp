/*
 * Keeps the pending webhook deliveries as one file each in a folder, named by a zero-padded
 * sequence so that sorting by name gives the delivery order. The constructor resumes the sequence
 * after the highest file it finds. add writes through QSaveFile and then trims the oldest files
 * beyond the limit. oldest reads the files in name order and deletes any it cannot parse, and
 * remove deletes a file once its delivery is settled.
 */
#include "integration/webhook_queue.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace vc {

namespace {

// Sixteen digits: names sort as their sequence.
QString nameOf(qint64 sequence) { return QStringLiteral("%1.hook").arg(sequence, 16, 10, QLatin1Char('0')); }

// A larger file is read as empty text, so oldest removes it as damaged.
constexpr qint64 kMaxFileBytes = 4 * 1024 * 1024;

}  // namespace

WebhookQueue::WebhookQueue(const QString &folder, int limit) : folder_(folder), limit_(limit) {
    QDir().mkpath(folder_);
    const QStringList existing = files();
    // The last name in sort order holds the highest sequence, e.g. 0000000000000041.hook resumes
    // at 42; an empty folder starts at 0.
    if (!existing.isEmpty()) next_ = existing.last().section(u'.', 0, 0).toLongLong() + 1;
}

QStringList WebhookQueue::files() const {
    return QDir(folder_).entryList({QStringLiteral("*.hook")}, QDir::Files, QDir::Name);
}

int WebhookQueue::size() const { return int(files().size()); }

bool WebhookQueue::add(const QString &url, const QByteArray &body, int *dropped) {
    QSaveFile f(QDir(folder_).filePath(nameOf(next_)));
    if (!f.open(QIODevice::WriteOnly)) return false;
    f.write(url.toUtf8() + '\n' + body);
    if (!f.commit()) return false;
    ++next_;
    QStringList all = files();
    int gone = 0;
    // The new file counts too: with limit 1000 and 1000 already waiting, the oldest one goes and
    // 1000 remain.
    while (all.size() > limit_) {
        QFile::remove(QDir(folder_).filePath(all.takeFirst()));
        ++gone;
    }
    if (dropped) *dropped = gone;
    return true;
}

std::optional<WebhookDelivery> WebhookQueue::oldest() {
    for (const QString &name : files()) {
        const QString path = QDir(folder_).filePath(name);
        QFile f(path);
        QByteArray text;
        if (f.open(QIODevice::ReadOnly) && f.size() <= kMaxFileBytes) text = f.readAll();
        const qsizetype end = text.indexOf('\n');
        // end is -1 when there is no newline at all (also for the empty text of a failed open or
        // an oversized file) and 0 for an empty URL line.
        if (end <= 0) {  // damaged or foreign: it can never be delivered
            QFile::remove(path);
            continue;
        }
        return WebhookDelivery{path, QString::fromUtf8(text.left(end)), text.mid(end + 1)};
    }
    return std::nullopt;
}

void WebhookQueue::remove(const WebhookDelivery &delivery) { QFile::remove(delivery.file); }

}  // namespace vc
