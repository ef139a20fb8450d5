/*
 * Moves outbox files through a mail's life by renaming alone. takeFromOutbox first restores the
 * in-flight leftovers and applies the folder bound. It then takes the files of the first kind in
 * kMailKinds that has any, in name order, and renames each to its in-flight name. The caller
 * settles the batch with one of deliverBatch, returnBatch or failBatch, which delete the in-flight
 * files, restore them, or move them to failed/. Each restore and move goes through freeName, so a
 * file a producer wrote meanwhile is not overwritten.
 */
#include "mail/mail_outbox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vc {

// Recordings in either container are clips; one mail carries clips of one container.
const MailKindPattern kMailKinds[6] = {{MailKind::Sensor, "*.sen"},
                                       {MailKind::Command, "*.cmd"},
                                       {MailKind::Report, "*.rep"},
                                       {MailKind::Picture, "*.jpg"},
                                       {MailKind::Clip, "*.avi"},
                                       {MailKind::Clip, "*.mp4"}};

namespace {

// No pattern in kMailKinds ends this way, so in-flight files are invisible to gathering and to
// outboxHoldsMail.
const QString kInFlight = QStringLiteral(".sending");

QString withSlash(const QString &folder) { return folder.endsWith(u'/') ? folder : folder + u'/'; }

QStringList kindPatterns() {
    QStringList out;
    // The two clip rows give two patterns, so the list has six entries.
    for (const auto &k : kMailKinds) out << QLatin1String(k.pattern);
    return out;
}

// In-flight files left by an earlier run go back under free names.
void recoverInFlight(const QString &folder) {
    // Hidden is included here and in gathering, so names starting with a dot are handled too.
    const QStringList left = QDir(folder).entryList({QStringLiteral("*") + kInFlight}, QDir::Files | QDir::Hidden);
    for (const QString &name : left)
        QFile::rename(folder + name, folder + freeName(folder, name.chopped(kInFlight.size())));
}

}  // namespace

bool isTextKind(MailKind kind) {
    return kind == MailKind::Sensor || kind == MailKind::Command || kind == MailKind::Report;
}

QString freeName(const QString &folder, const QString &name) {
    const QString dir = withSlash(folder);
    if (!QFileInfo::exists(dir + name)) return name;
    const QFileInfo info(name);
    const QString base = info.completeBaseName();
    const QString suffix = info.suffix().isEmpty() ? QString() : u'.' + info.suffix();
    // The loop ends at the first unused number; completeBaseName keeps inner dots, so a taken
    // a.b.jpg gives a.b_1.jpg.
    for (int i = 1;; ++i) {
        const QString candidate = base + u'_' + QString::number(i) + suffix;
        if (!QFileInfo::exists(dir + candidate)) return candidate;
    }
}

OutboxBatch takeFromOutbox(const QString &outbox, qint64 limitBytes, const FolderBound &bound) {
    const QString folder = withSlash(outbox);
    OutboxBatch batch;
    recoverInFlight(folder);
    // The bound runs after recovery, so restored files are counted, and it is given only the kind
    // patterns.
    batch.dropped = boundFolder(folder, kindPatterns(), bound);
    const QDir dir(folder);
    for (const auto &k : kMailKinds) {
        const QStringList files =
            dir.entryList({QLatin1String(k.pattern)}, QDir::Files | QDir::Hidden, QDir::Name);
        if (files.isEmpty()) continue;
        batch.kind = k.kind;
        qint64 count = 0;
        for (const QString &name : files) {
            batch.lastVisited = name;
            // The check uses the sum taken so far: with a limit of 1000 and files of 600 bytes
            // each, two are taken, and a count of 1200 leaves the third.
            if (count > limitBytes) break;  // this one waits for a later mail
            const QString path = folder + name;
            const QString inFlight = path + kInFlight;
            // The size is read under the original name, before the rename.
            const qint64 size = QFileInfo(path).size();
            if (!QFile::rename(path, inFlight)) {
                batch.unreadable << name;
                continue;
            }
            if (isTextKind(k.kind)) {
                QFile f(inFlight);
                if (!f.open(QIODevice::ReadOnly)) {
                    // An unreadable text file is restored at once, so it is not left in flight and
                    // stays for a later mail.
                    QFile::rename(inFlight, folder + freeName(folder, name));
                    batch.unreadable << name;
                    continue;
                }
                batch.texts << QString::fromUtf8(f.readAll());
            }
            batch.inFlight << inFlight;
            batch.names << name;
            count += size;
        }
        // Only the first kind found is gathered, even when all its files were unreadable and the
        // batch stays empty.
        break;
    }
    return batch;
}

bool outboxHoldsMail(const QString &outbox) {
    return !QDir(outbox).entryList(kindPatterns(), QDir::Files | QDir::Hidden).isEmpty();
}

void deliverBatch(const OutboxBatch &batch) {
    for (const QString &path : batch.inFlight) QFile::remove(path);
}

void returnBatch(const QString &outbox, const OutboxBatch &batch) {
    const QString folder = withSlash(outbox);
    for (int i = 0; i < batch.inFlight.size(); ++i)
        QFile::rename(batch.inFlight[i], folder + freeName(folder, batch.names[i]));
}

QStringList failBatch(const QString &outbox, const OutboxBatch &batch, const FolderBound &bound) {
    const QString failed = withSlash(outbox) + QStringLiteral("failed/");
    QDir().mkpath(failed);
    QStringList placed;
    for (int i = 0; i < batch.inFlight.size(); ++i) {
        const QString name = freeName(failed, batch.names[i]);
        if (QFile::rename(batch.inFlight[i], failed + name)) placed << name;
    }
    // The bound covers every file in failed/ and runs after this batch is placed.
    boundFolder(failed, {QStringLiteral("*")}, bound);
    return placed;
}

}  // namespace vc
