#include "recording/storage_pass.h"

#include <QElapsedTimer>
#include <QFileInfo>

#include "core/log_grades.h"
#include "platform/volumes.h"
#include "recording/own_files.h"
#include "recording/storage_text.h"

namespace vc {
namespace {

qint64 freeMbOrZero(const VolumeLayer &volumes, const QString &volume) {
    return volume.isEmpty() ? 0 : qMax<qint64>(0, volumes.freeMb(volume));
}

class StoragePass {
public:
    StoragePass(VolumeLayer &volumes, const StoragePassInput &in) : volumes_(volumes), in_(in) {
        result_.undeletable = in.undeletable;
        clock_.start();
    }

    StoragePassResult run() {
        if (in_.autoMode) moveToNextVolume();
        if (in_.userMode) cleanUserFolder();
        // Nothing closed was left to delete and no other volume took over: only the files
        // being written hold the room, and they must not be deleted.
        result_.holdRecordings = !moved_ && !freed_ && freeMbOrZero(volumes_, in_.space.logVolume) <= in_.space.thresholdMb;
        return result_;
    }

private:
    struct AutoClean {
        QString volume;         // the volume of the oldest recording ("" when none)
        qint64 lastFreeMb = 0;  // the log volume's free space at the end
        bool done = false;      // false when the batch ran out before the rule was met
    };

    void line(const char *key, const QString &text, int grade) {
        result_.steps.append({StorageStep::Kind::Line, QLatin1String(key), text, grade, 0});
    }
    QString logFolderOn(const QString &volume) const {
        return volumes_.logFolderOf(volume, in_.programFolder, in_.home);
    }
    void makeLogFolder(const QString &folder) {
        for (const char *sub : {"video", "frame"}) {
            const QString path = folder + QLatin1String(sub);
            if (!volumes_.folderExists(path)) volumes_.makeFolder(path);
        }
    }
    bool batchSpent(int deletions) const {
        return deletions >= in_.filesPerTick || clock_.elapsed() >= in_.budgetMs;
    }
    // A row whose file must stay as it is, without a word: a capture writes it, or its
    // volume is not there (unplugged or unmounted: the file and its row come back with it).
    bool leftAsIs(const CameraRow &row) const {
        if (in_.openFiles.contains(row.file)) return true;
        return !volumes_.exists(volumes_.volumeOf(row.file));
    }

    void moveToNextVolume() {
        const QString &logVolume = in_.space.logVolume;
        const qint64 threshold = in_.space.thresholdMb;
        line("msg_log_searching", QString(), grade::Trace);
        QString target;
        qint64 lastFreeMb = 0;
        for (const QString &root : volumes_.volumes()) {
            const QString folder = logFolderOn(root);
            if (folder.isEmpty()) {
                line("log_volume_left_out", root, grade::Notice);
                continue;
            }
            const qint64 freeMb = volumes_.freeMb(root);
            if (freeMb <= (root == logVolume ? threshold : keptFreeMb(volumes_, root))) continue;
            makeLogFolder(folder);
            line("msg_log_found", root, grade::Trace);
            target = root;
            lastFreeMb = freeMb;
            break;
        }
        if (target.isEmpty()) {
            line("msg_log_cleancurrent", QString(), grade::Trace);
            const AutoClean clean = cleanOldestVolume();
            // Until the oldest volume holds no more of the oldest recordings, the log folder
            // stays; a later tick goes on deleting.
            if (!clean.done) return;
            target = clean.volume;
            lastFreeMb = clean.lastFreeMb;
        }
        if (target.isEmpty() || target == logVolume || !volumes_.exists(target)) return;
        const QString folder = logFolderOn(target);
        if (folder.isEmpty()) return;

        line("log_folder_setup", folderForSentence(folder) + u'.', grade::Plain);
        line("log_logdisk_free", groupedMb(lastFreeMb) + QStringLiteral(" Mb."), grade::Plain);
        makeLogFolder(folder);
        result_.steps.append({StorageStep::Kind::MoveLogFolder, QString(), folder, 0, 0});
        moved_ = true;
    }

    AutoClean cleanOldestVolume() {
        const QString &logVolume = in_.space.logVolume;
        const qint64 threshold = in_.space.thresholdMb;
        AutoClean result;
        const QVector<CameraRow> rows = oldestRows();
        if (rows.isEmpty()) {
            result.done = true;
            return result;
        }
        // The volume to clean is that of the oldest recording, passing over files known to
        // refuse deletion (one stuck file must not pin the rotation to its volume for ever)
        // and files left as they are.
        const CameraRow *oldest = &rows.first();
        for (const CameraRow &row : rows)
            if (!result_.undeletable.contains(row.file) && !leftAsIs(row)) {
                oldest = &row;
                break;
            }
        result.volume = volumes_.volumeOf(oldest->file);
        // Room that deleting cannot make (another program filled the disk) is waited for:
        // the recordings stay, and the running ones stop until space comes back.
        if (result.volume == logVolume && !deletingCanMakeRoom(rows, logVolume, threshold)) return result;

        qint64 freeMb = 0;
        int deletions = 0;
        for (const CameraRow &row : rows) {
            if (freeMb > threshold + in_.space.cleanMarginMb) {
                result.done = true;
                return result;
            }
            if (leftAsIs(row)) continue;
            // A file known to refuse deletion is passed over: tried again quietly, without
            // ending the walk or taking room in the batch.
            const bool known = result_.undeletable.contains(row.file);
            if (!known && volumes_.volumeOf(row.file) != result.volume) {
                result.done = true;
                return result;
            }
            if (!known) {
                if (batchSpent(deletions)) return result;
                ++deletions;
                line("msg_log_del", row.file, grade::Notice);
            }
            deleteRecording(row);
            freeMb = freeMbOrZero(volumes_, logVolume);
            result.lastFreeMb = freeMb;
        }
        // Fewer rows than asked for: every one was walked, none is left on the volume.
        result.done = rows.size() < in_.rowLimit;
        return result;
    }

    void cleanUserFolder() {
        const QString &logVolume = in_.space.logVolume;
        // Deleting cannot make room on a volume that is not there; it would only empty the
        // other disks.
        if (!volumes_.exists(logVolume)) return;
        const QVector<CameraRow> rows = oldestRows();
        if (!deletingCanMakeRoom(rows, logVolume, in_.space.thresholdMb)) return;
        int deletions = 0;
        for (const CameraRow &row : rows) {
            if (volumes_.freeMb(logVolume) > in_.space.thresholdMb + in_.space.cleanMarginMb) return;
            if (leftAsIs(row)) continue;
            if (!result_.undeletable.contains(row.file)) {
                if (batchSpent(deletions)) return;
                ++deletions;
                line("log_clear", row.file, grade::Notice);
            }
            deleteRecording(row);
        }
    }

    // Whether deleting every closed recording of `volume` among `rows` (those refusing
    // deletion so far included) would lift its free space above `thresholdMb`. Assumed when
    // the rows do not reach the newest recording.
    bool deletingCanMakeRoom(const QVector<CameraRow> &rows, const QString &volume, qint64 thresholdMb) const {
        const qint64 needed = (thresholdMb + 1) * kBytesPerMb;
        qint64 bytes = qMax<qint64>(0, volumes_.freeBytes(volume));
        for (const CameraRow &row : rows) {
            if (bytes >= needed) return true;
            if (!isStationEventFile(row.file) || leftAsIs(row) || volumes_.volumeOf(row.file) != volume) continue;
            bytes += volumes_.fileSize(row.file);
        }
        return bytes >= needed || in_.rows.size() >= in_.rowLimit;
    }

    // The oldest rows not deleted earlier in this pass.
    QVector<CameraRow> oldestRows() {
        QVector<CameraRow> rows;
        for (const CameraRow &row : in_.rows) {
            if (removed_.contains(row.id)) continue;
            rows.append(row);
            // A row naming anything but a recording or still of the station is never acted
            // on: it is passed over like a file that refuses deletion, and reported once.
            if (isStationEventFile(row.file) || result_.undeletable.contains(row.file)) continue;
            result_.undeletable.insert(row.file);
            line("log_not_own_file", row.file, grade::Error);
        }
        return rows;
    }

    bool deleteRecording(const CameraRow &row) {
        if (!isStationEventFile(row.file) || leftAsIs(row)) return false;
        if (volumes_.fileExists(row.file)) {
            if (!volumes_.removeFile(row.file)) {
                // The row stays. It is passed over for the rest of this tick (each tick walks
                // the rows once) and reported only the first time.
                if (!result_.undeletable.contains(row.file)) {
                    result_.undeletable.insert(row.file);
                    line("msg_log_del_fail", row.file, grade::Alarm);
                }
                return false;
            }
            freed_ = true;
        }
        result_.undeletable.remove(row.file);
        removed_.insert(row.id);
        result_.steps.append({StorageStep::Kind::RemoveRow, QString(), QString(), 0, row.id});
        return true;
    }

    VolumeLayer &volumes_;
    const StoragePassInput &in_;
    QElapsedTimer clock_;
    QSet<qint64> removed_;
    bool moved_ = false;  // the log folder moves to another volume
    bool freed_ = false;  // a file was deleted
    StoragePassResult result_;
};

}  // namespace

qint64 keptFreeMb(const VolumeLayer &volumes, const QString &volume) {
    const bool system = !volume.isEmpty() && volume == volumes.systemVolume();
    const qint64 fixed = system ? StorageLimits::kSystemFullMb : StorageLimits::kFullMb;
    const qint64 totalMb = volume.isEmpty() ? -1 : volumes.totalMb(volume);
    if (totalMb < 0) return fixed;
    return qMax(StorageLimits::kKeptFreeFloorMb, qMin(fixed, totalMb / StorageLimits::kKeptFreeShare));
}

qint64 cleanMarginMb(const VolumeLayer &volumes, const QString &volume) {
    const qint64 totalMb = volume.isEmpty() ? -1 : volumes.totalMb(volume);
    if (totalMb < 0) return StorageLimits::kCleanMarginMb;
    return qMin(StorageLimits::kCleanMarginMb, totalMb / StorageLimits::kCleanMarginShare);
}

SpaceReading readSpace(const VolumeLayer &volumes, const QString &logFolder) {
    SpaceReading r;
    r.logVolume = volumes.volumeOf(logFolder);
    r.freeMb = freeMbOrZero(volumes, r.logVolume);
    r.thresholdMb = keptFreeMb(volumes, r.logVolume);
    r.cleanMarginMb = cleanMarginMb(volumes, r.logVolume);
    return r;
}

StoragePassResult runStoragePass(VolumeLayer &volumes, const StoragePassInput &input) {
    return StoragePass(volumes, input).run();
}

}  // namespace vc
