/*
 * Moves finished split files from the storage manager's waiting lists into a copy queue and an FTP
 * queue, then works each queue head-first on a 30-second timer. fileCompleted records closed
 * files, and collect moves matching waiting entries, bounds both queues and saves them. mirrorTick
 * runs collect, clears a queue whose feature is switched off, and otherwise starts copyNext or
 * uploadNext, each of which chains to the next file on success. copying_ and uploading_ keep a
 * second chain from starting, and maybeEnded emits workEnded once both are clear. start must be
 * called to merge the saved list and start the timer.
 */
#include "ftp/split_mirror.h"

#include <QFile>
#include <QFileInfo>

#include "camera/camera_slots.h"
#include "core/event_sink.h"
#include "core/log_grades.h"
#include "core/program_folders.h"
#include "ftp/ftp_settings.h"
#include "recording/split_queues.h"
#include "settings/interface_texts.h"
#include "settings/system_settings.h"

namespace vc {

namespace {

// A file that closes while it is not yet in a waiting list stays matchable only until 64 later
// closures push its name out of completed_.
constexpr int kRememberedCompletions = 64;

// Failed keeps the file at the head for the next tick; SourceGone lets the caller drop a file that
// no longer exists rather than retry it on every tick.
enum class CopyOutcome { Copied, Failed, SourceGone };

// Copies next to the target first, so a target of that name is replaced only by a whole copy.
CopyOutcome copyReplacing(const QString &source, const QString &target) {
    if (!QFileInfo::exists(source)) return CopyOutcome::SourceGone;
    const QString part = target + QStringLiteral(".part");
    // A leftover .part from an interrupted attempt is removed first, because QFile::copy does not
    // overwrite an existing file.
    QFile::remove(part);
    if (!QFile::copy(source, part)) return CopyOutcome::Failed;
    // QFile::rename also refuses an existing target, so the old target is removed just before the
    // rename.
    QFile::remove(target);
    if (QFile::rename(part, target)) return CopyOutcome::Copied;
    // On a failed rename the partial copy is deleted so no stray .part stays beside the target.
    QFile::remove(part);
    return CopyOutcome::Failed;
}

}  // namespace

// Only wires signals here; the timer is started later by start. Every one of the
// CameraSlots::kCount captures reports its closed files to fileCompleted.
SplitMirror::SplitMirror(const Seams &seams, SplitQueues &incoming, CameraSlots &cameras, QObject *parent)
    : QObject(parent),
      folders_(seams.folders),
      settings_(seams.settings),
      texts_(seams.texts),
      events_(seams.events),
      incoming_(incoming),
      files_(this, "mirror") {
    mirrorTimer.setObjectName(QStringLiteral("T_mirror"));
    mirrorTimer.setInterval(30000);
    connect(&mirrorTimer, &QTimer::timeout, this, &SplitMirror::mirrorTick);
    connect(&FTPmirror, &TransferClient::requestDone, this, &SplitMirror::FTPmirrorRequestDone);
    connect(&FTPmirror, &TransferClient::replyLine, this, &SplitMirror::FTPmirrorResponse);
    for (int n = 0; n < CameraSlots::kCount; ++n)
        connect(&cameras.slot(n).capture(), &CaptureControl::fileCompleted, this, &SplitMirror::fileCompleted);
}

SplitMirror::~SplitMirror() = default;

QString SplitMirror::listFile() const { return folders_.profile() + QStringLiteral("mirror.lst"); }

void SplitMirror::start() {
    const QString path = listFile();
    // The list is read on the files_ worker; the second callback receives the loaded queues and
    // merges them.
    files_.run([path] { return loadMirrorList(path); },
               [this](MirrorQueues kept) {
                   // What was queued before the restart goes first.
                   queues_.copy = kept.copy + queues_.copy;
                   queues_.ftp = kept.ftp + queues_.ftp;
                   // The timer starts only after the merge, so no tick works on queues that still
                   // lack the restored entries.
                   mirrorTimer.start(30000);
               });
}

void SplitMirror::fileCompleted(const QString &file) {
    // Appending and then trimming the front keeps the newest 64 names: a 65th closure drops the
    // oldest. collect then runs at once, so an already waiting file moves without waiting for a
    // tick.
    completed_.append(file);
    while (completed_.size() > kRememberedCompletions) completed_.removeFirst();
    collect();
}

void SplitMirror::collect() {
    bool moved = false;
    // Moves each entry of from that appears in completed_ to the end of to, keeping their order;
    // erase returns the following element, so the iterator is not advanced after a removal.
    auto take = [this, &moved](QStringList &from, QStringList &to) {
        for (auto it = from.begin(); it != from.end();) {
            if (!completed_.contains(*it)) {
                ++it;
                continue;
            }
            to.append(*it);
            it = from.erase(it);
            moved = true;
        }
    };
    take(incoming_.copyWaiting, queues_.copy);
    take(incoming_.uploadWaiting, queues_.ftp);
    // Nothing moved means nothing changed, so neither bounding nor a disk write is needed.
    if (!moved) return;
    bound(queues_.copy);
    bound(queues_.ftp);
    persist();
}

void SplitMirror::bound(QStringList &queue) {
    // Keeps the newest queueLimit entries by cutting from the front: 503 entries with a limit of
    // 500 lose the first 3, and "3" is logged after the message text.
    if (queue.size() <= queueLimit) return;
    const QStringList dropped = queue.mid(0, queue.size() - queueLimit);
    queue.remove(0, dropped.size());
    events_.logLine(texts_.msg(QStringLiteral("log_mirror_dropped")) + QString::number(dropped.size()), grade::Error);
}

void SplitMirror::persist() {
    const QString path = listFile();
    // The queues are copied now, so changes made on this thread after the call do not alter what
    // the worker writes; the save's result is ignored.
    const MirrorQueues snapshot = queues_;
    files_.run([path, snapshot] { saveMirrorList(path, snapshot); });
}

void SplitMirror::mirrorTick() {
    collect();
    // With splitting by size off, the queues are kept as they are but not worked.
    if (!settings_.get(keys::SplitBySize)) {  // the queues wait
        maybeEnded();
        return;
    }
    if (!settings_.get(keys::CopyRecordings)) {
        // Switching copying off throws the copy queue away and saves the emptied list; the FTP
        // queue is handled the same way below.
        if (!queues_.copy.isEmpty()) {
            queues_.copy.clear();
            persist();
        }
    } else if (!copying_ && !settings_.get(keys::RecordingCopyFolder).trimmed().isEmpty()) {
        copyNext();
    }
    if (!settings_.get(keys::UploadRecordings)) {
        if (!queues_.ftp.isEmpty()) {
            queues_.ftp.clear();
            persist();
        }
    } else if (!uploading_ && !settings_.get(keys::FtpServer).trimmed().isEmpty()) {
        uploadNext();
    }
    maybeEnded();
}

void SplitMirror::copyNext() {
    if (queues_.copy.isEmpty()) {
        copying_ = false;
        return;
    }
    copying_ = true;
    QString folder = settings_.get(keys::RecordingCopyFolder).trimmed();
    // The folder always ends in a slash, so "D:/backup" with source "/rec/cam1_003.mp4" gives the
    // target "D:/backup/cam1_003.mp4".
    if (!folder.endsWith(u'/')) folder += u'/';
    const QString source = queues_.copy.first();
    const QString target = folder + QFileInfo(source).fileName();
    files_.run([source, target] { return copyReplacing(source, target); },
               [this, source, target](CopyOutcome outcome) {
                   // A failed copy and a vanished source are both logged, but only Failed stops
                   // the chain.
                   if (outcome != CopyOutcome::Copied)
                       events_.logLine(texts_.msg(QStringLiteral("log_copy_fail")) + QStringLiteral(": ") + target,
                                   grade::Error);
                   if (outcome == CopyOutcome::Failed) {  // stays first, tried again next tick
                       copying_ = false;
                       maybeEnded();
                       return;
                   }
                   // The head is removed only if it is still the file just copied, since the queue
                   // may have been cleared while the copy ran.
                   if (!queues_.copy.isEmpty() && queues_.copy.first() == source) queues_.copy.removeFirst();
                   persist();
                   // Goes on to the next file at once instead of waiting for the tick; an empty
                   // queue then clears copying_, which lets maybeEnded emit.
                   copyNext();
                   maybeEnded();
               });
}

void SplitMirror::uploadNext() {
    if (queues_.ftp.isEmpty()) {
        uploading_ = false;
        return;
    }
    uploading_ = true;
    TransferRequest r = ftpUploadRequest(settings_, deadlineSeconds_);
    r.localFile = queues_.ftp.first();
    // Remembered so the completion handler removes the head only if it is still this file.
    uploadingFile_ = r.localFile;
    r.remoteName = ftpFolder(settings_) + QFileInfo(r.localFile).fileName();
    if (settings_.get(keys::FtpLog))
        events_.logLine(texts_.msg(QStringLiteral("log_ftp_upload")) + r.remoteName + QStringLiteral(" ..."), grade::Plain);
    // The result comes back through requestDone to FTPmirrorRequestDone, which continues the
    // chain.
    FTPmirror.start(r);
}

void SplitMirror::FTPmirrorResponse(const QString &line) {
    if (settings_.get(keys::FtpLog))
        events_.logLine(texts_.msg(QStringLiteral("log_ftp_log")) + line, grade::Protocol);
}

void SplitMirror::FTPmirrorRequestDone(const TransferResult &result) {
    if (!result.ok()) {
        events_.logLine(ftpFailureLine(texts_, settings_, result), grade::Warning);
        // A failure because the local file is missing falls through like a success: the file
        // leaves the queue and the next upload starts.
        if (!result.localFileMissing) {  // stays first, tried again next tick
            uploading_ = false;
            maybeEnded();
            return;
        }
    }
    if (!queues_.ftp.isEmpty() && queues_.ftp.first() == uploadingFile_) queues_.ftp.removeFirst();
    persist();
    uploadNext();
    maybeEnded();
}

void SplitMirror::maybeEnded() {
    // Emits whenever neither chain is running; each step that may end a chain calls this.
    if (!busy()) emit workEnded();
}

}  // namespace vc
