#include "recording/storage_manager.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include "core/camera_rows.h"
#include "core/event_sink.h"
#include "core/log_folder.h"
#include "core/log_grades.h"
#include "platform/clock.h"
#include "platform/volumes.h"
#include "recording/own_files.h"
#include "settings/interface_texts.h"
#include "settings/system_settings.h"

namespace vc {
namespace {

constexpr int kTickIdleMs = 30000;   // between ticks while there is nothing to do
constexpr int kTickEntryMs = 30000;  // a tick in progress is not entered again
constexpr int kTickExitMs = 1000;    // ticks follow one second apart

const QString kAuto = QStringLiteral("RB_storage_auto");
const QString kUser = QStringLiteral("RB_storage_user");
const QString kUserFolder = QStringLiteral("E_storage_user");
const QString kLastLog = QStringLiteral("SYS_last_log");

// The date in a recording file name "V<n>_YYMMDD_HHMMSS.avi": the six characters after the
// first "_". A name without one (the holding file "~V<n>.avi") has no date.
QString dateInFileName(const QString &path) {
    const QString name = QFileInfo(path).fileName();
    const int underscore = int(name.indexOf(u'_'));
    return underscore < 0 ? QString() : name.mid(underscore + 1, 6);
}

}  // namespace

StorageManager::StorageManager(const Seams &seams, VolumeLayer &volumes, RecordingHost *host)
    : folders_(seams.folders),
      settings_(seams.settings),
      texts_(seams.texts),
      events_(seams.events),
      rows_(seams.rows),
      logFolder_(seams.logFolder),
      volumes_(volumes),
      host_(host) {
    T_Sys.setObjectName(QStringLiteral("T_Sys"));
    T_Sys.setInterval(kTickIdleMs);
    QObject::connect(&T_Sys, &QTimer::timeout, [this] { T_SysTimer(); });
}

void StorageManager::setDeletionBatch(int filesPerTick, int budgetMs) {
    filesPerTick_ = qMax(1, filesPerTick);
    budgetMs_ = qMax(1, budgetMs);
}

qint64 StorageManager::thresholdMb(const QString &logVolume) const {
    const bool system = !logVolume.isEmpty() && logVolume == volumes_.systemVolume();
    return system ? StorageLimits::kSystemFullMb : StorageLimits::kFullMb;
}

qint64 StorageManager::freeMbOrZero(const QString &volume) const {
    return volume.isEmpty() ? 0 : qMax<qint64>(0, volumes_.freeMb(volume));
}

QString StorageManager::logFolderOn(const QString &volume) const {
    return volumes_.logFolderOf(volume, folders_.program, QDir::homePath());
}

void StorageManager::makeLogFolder(const QString &folder) {
    for (const char *sub : {"video", "frame"}) {
        const QString path = folder + QLatin1String(sub);
        if (!volumes_.folderExists(path)) volumes_.makeFolder(path);
    }
}

// ---------------------------------------------------------------------------------------
// Start-up

QString StorageManager::ChooseLogFolder() {
    logFolder_.set(pickLogFolder());
    return logFolder_.path();
}

QString StorageManager::pickLogFolder() {
    auto &s = settings_;
    const QString freeKey = QStringLiteral("log_logdisk_free");
    auto logFree = [&](const QString &volume) {
        events_.Log(texts_.msg(freeKey) + groupedMbCents(double(volumes_.freeMb(volume))) +
                     QStringLiteral(" Mb."),
                 grade::Plain);
    };
    // A folder counts when its volume exists and has a byte free; an empty folder, a
    // relative one or one on no volume counts as a volume that does not exist.
    auto usableVolume = [&](const QString &folder) {
        const QString volume = folder.isEmpty() ? QString() : volumes_.volumeOf(folder);
        return volumes_.freeBytes(volume) > 0 ? volume : QString();
    };
    const QString programFallback = folders_.program + QStringLiteral("VCLog/");

    if (s.flag(kUser)) {
        const QString user = s.value(kUserFolder).isEmpty() ? QString()
                                                            : withTrailingSlash(s.value(kUserFolder));
        const QString volume = usableVolume(user);
        if (!volume.isEmpty()) {
            makeLogFolder(user);
            events_.Log(texts_.msg(QStringLiteral("log_use_user_folder")) + user, grade::Plain);
            logFree(volume);
            return user;
        }
        events_.Log(texts_.msg(QStringLiteral("log_drive_not_exist")), grade::Plain);
        s.setValue(kAuto, QStringLiteral("True"));
        s.setValue(kUser, QStringLiteral("False"));
        QString chosen = programFallback;
        for (const QString &root : volumes_.volumes()) {
            const QString folder = logFolderOn(root);
            if (folder.isEmpty() || volumes_.freeMb(root) < StorageLimits::kFallbackMinMb) continue;
            makeLogFolder(folder);
            chosen = folder;
            break;
        }
        s.setValue(kUserFolder, chosen);
        return chosen;
    }

    const QString last = s.value(kLastLog).isEmpty() ? QString() : withTrailingSlash(s.value(kLastLog));
    const QString lastVolume = usableVolume(last);
    if (!lastVolume.isEmpty()) {
        makeLogFolder(last);
        events_.Log(texts_.msg(QStringLiteral("log_use_last_log")) + last, grade::Plain);
        logFree(lastVolume);
        return last;
    }
    for (const QString &root : volumes_.volumes()) {
        const QString folder = logFolderOn(root);
        if (folder.isEmpty() || volumes_.freeBytes(root) < StorageLimits::kStartupMinBytes) continue;
        makeLogFolder(folder);
        events_.Log(texts_.msg(QStringLiteral("log_folder_setup")) + folderForSentence(folder) + u'.',
                 grade::Plain);
        logFree(root);
        return folder;
    }
    events_.Log(texts_.msg(QStringLiteral("log_no_space")) + folderForSentence(programFallback) + u'.',
             grade::Plain);
    return programFallback;
}

// ---------------------------------------------------------------------------------------
// The tick

void StorageManager::T_SysTimer() {
    T_Sys.setInterval(kTickEntryMs);
    tickClock_.start();
    checkSpace();
    splitRecordings();
    // The daily report, once it exists, is triggered here, after the splitting: the first
    // tick of a new day with CB_daily_report "True" starts it.
    T_Sys.setInterval(kTickExitMs);
}

void StorageManager::checkSpace() {
    const QString logVolume = volumes_.volumeOf(logFolder_.path());
    const qint64 freeMb = freeMbOrZero(logVolume);
    const qint64 threshold = thresholdMb(logVolume);
    if (freeMb > threshold) return;

    events_.Log(texts_.msg(QStringLiteral("msg_log_full")) + QStringLiteral(" [") +
                 QString::number(freeMb) + u']',
             grade::Alarm);
    // Auto mode is the initial choice: settings that name neither mode (never saved) run it.
    const bool neither = settings_.value(kAuto).isEmpty() && settings_.value(kUser).isEmpty();
    if (settings_.flag(kAuto) || neither) moveToNextVolume(logVolume, threshold);
    if (settings_.flag(kUser)) cleanUserFolder(logVolume, threshold);
}

void StorageManager::moveToNextVolume(const QString &logVolume, qint64 threshold) {
    events_.Log(texts_.msg(QStringLiteral("msg_log_searching")), grade::Trace);
    QString target;
    qint64 lastFreeMb = 0;
    for (const QString &root : volumes_.volumes()) {
        const QString folder = logFolderOn(root);
        const qint64 freeMb = volumes_.freeMb(root);
        if (folder.isEmpty() || freeMb <= threshold) continue;
        makeLogFolder(folder);
        events_.Log(texts_.msg(QStringLiteral("msg_log_found")) + root, grade::Trace);
        target = root;
        lastFreeMb = freeMb;
        break;
    }
    if (target.isEmpty()) {
        events_.Log(texts_.msg(QStringLiteral("msg_log_cleancurrent")), grade::Trace);
        const AutoClean clean = cleanOldestVolume(logVolume, threshold);
        // Until the oldest volume holds no more of the oldest recordings, the log folder
        // stays; a later tick goes on deleting.
        if (!clean.done) return;
        target = clean.volume;
        lastFreeMb = clean.lastFreeMb;
    }
    if (target.isEmpty() || target == logVolume || !volumes_.exists(target)) return;
    const QString folder = logFolderOn(target);
    if (folder.isEmpty()) return;

    events_.Log(texts_.msg(QStringLiteral("log_folder_setup")) + folderForSentence(folder) + u'.',
             grade::Plain);
    events_.Log(texts_.msg(QStringLiteral("log_logdisk_free")) + groupedMb(lastFreeMb) +
                 QStringLiteral(" Mb."),
             grade::Plain);
    makeLogFolder(folder);
    logFolder_.set(folder);
    continueManualRecordings();
}

int StorageManager::rowLimit() const {
    // Enough rows to get past every file known to refuse deletion and still fill a batch.
    return int(undeletable_.size()) + filesPerTick_ + 1;
}

bool StorageManager::batchSpent(int deletions) const {
    return deletions >= filesPerTick_ || tickClock_.elapsed() >= budgetMs_;
}

StorageManager::AutoClean StorageManager::cleanOldestVolume(const QString &logVolume,
                                                            qint64 threshold) {
    AutoClean result;
    const int limit = rowLimit();
    const QVector<CameraRow> rows = oldestRows();
    if (rows.isEmpty()) {
        result.done = true;
        return result;
    }
    // The volume to clean is that of the oldest recording, passing over files known to
    // refuse deletion: one stuck file must not pin the rotation to its volume for ever.
    const CameraRow *oldest = &rows.first();
    for (const CameraRow &row : rows)
        if (!undeletable_.contains(row.file)) {
            oldest = &row;
            break;
        }
    result.volume = volumes_.volumeOf(oldest->file);

    qint64 freeMb = 0;
    int deletions = 0;
    for (const CameraRow &row : rows) {
        if (freeMb > threshold + StorageLimits::kCleanMarginMb) {
            result.done = true;
            return result;
        }
        // A file known to refuse deletion is passed over: tried again quietly, without
        // ending the walk or taking room in the batch.
        const bool known = undeletable_.contains(row.file);
        if (!known && volumes_.volumeOf(row.file) != result.volume) {
            result.done = true;
            return result;
        }
        if (!known) {
            if (batchSpent(deletions)) return result;
            ++deletions;
            events_.Log(texts_.msg(QStringLiteral("msg_log_del")) + row.file, grade::Notice);
        }
        deleteRecording(row);
        freeMb = freeMbOrZero(logVolume);
        result.lastFreeMb = freeMb;
    }
    // Fewer rows than asked for: every one was walked, none is left on the volume.
    result.done = rows.size() < limit;
    return result;
}

void StorageManager::cleanUserFolder(const QString &logVolume, qint64 threshold) {
    // Deleting cannot make room on a volume that is not there; it would only empty the
    // other disks.
    if (!volumes_.exists(logVolume)) return;
    int deletions = 0;
    for (const CameraRow &row : oldestRows()) {
        if (volumes_.freeMb(logVolume) > threshold + StorageLimits::kCleanMarginMb) return;
        if (!undeletable_.contains(row.file)) {
            if (batchSpent(deletions)) return;
            ++deletions;
            events_.Log(texts_.msg(QStringLiteral("log_clear")) + row.file, grade::Notice);
        }
        deleteRecording(row);
    }
}

QVector<CameraRow> StorageManager::oldestRows() {
    const QVector<CameraRow> rows = rows_.oldestCameraRows(rowLimit());
    // A row naming anything but a recording or still of the station is never acted on: it
    // is passed over like a file that refuses deletion, and reported once.
    for (const CameraRow &row : rows) {
        if (isStationEventFile(row.file) || undeletable_.contains(row.file)) continue;
        undeletable_.insert(row.file);
        events_.Log(texts_.msg(QStringLiteral("log_not_own_file")) + row.file, grade::Error);
    }
    return rows;
}

bool StorageManager::deleteRecording(const CameraRow &row) {
    if (!isStationEventFile(row.file)) return false;
    if (volumes_.fileExists(row.file) && !volumes_.removeFile(row.file)) {
        // The row stays. It is passed over for the rest of this tick (each tick walks the
        // rows once) and reported only the first time.
        if (!undeletable_.contains(row.file)) {
            undeletable_.insert(row.file);
            events_.Log(texts_.msg(QStringLiteral("msg_log_del_fail")) + row.file, grade::Alarm);
        }
        return false;
    }
    undeletable_.remove(row.file);
    rows_.deleteCameraRow(row.id);
    return true;
}

void StorageManager::continueManualRecordings() {
    if (!host_) return;
    for (int slot = 0; slot < RecordingHost::kSlots; ++slot)
        if (host_->recordingOf(slot) == RecordingHost::Recording::Manual)
            host_->StartRecording(slot, logFolder_.path());
}

// ---------------------------------------------------------------------------------------
// Splitting

void StorageManager::splitRecordings() {
    if (!host_) return;
    const QString today = Clock::now().toString(QStringLiteral("yyMMdd"));
    const bool bySize = settings_.flag(QStringLiteral("RB_rec_advanced"));
    bool sizeValid = false;
    const double splitMb = settings_.value(QStringLiteral("E_split_size")).trimmed().toDouble(&sizeValid);
    // A split size that is no positive number would start a new file every second.
    if (bySize && (!sizeValid || splitMb <= 0)) return;
    const bool copy = settings_.flag(QStringLiteral("CB_rec_copy"));
    const bool ftp = settings_.flag(QStringLiteral("CB_rec_ftp"));

    for (int slot = 0; slot < RecordingHost::kSlots; ++slot) {
        if (host_->recordingOf(slot) != RecordingHost::Recording::Manual) continue;
        const QString file = host_->CapFilename(slot);
        if (!bySize) {
            if (dateInFileName(file) != today) host_->StartRecording(slot, logFolder_.path());
            continue;
        }
        const qint64 bytes = host_->GetCapFileSize(slot);
        if (bytes < 0) continue;
        const double sizeMb = double(bytes) / double(kBytesPerMb);
        if (sizeMb < splitMb) continue;
        host_->StartRecording(slot, logFolder_.path());
        // A file that grew far past the split size (the station was busy or the size was
        // just lowered) is not worth mirroring.
        if (sizeMb < 1.5 * splitMb) {
            if (copy) queues_.M_copy.append(file);
            if (ftp) queues_.M_ftp.append(file);
        }
    }
}

// ---------------------------------------------------------------------------------------
// Storage page

void StorageManager::SB_AssignLogFolderClick(const QString &selectedFolder) {
    if (selectedFolder.isEmpty()) return;
    settings_.setValue(kUserFolder, assignedLogFolder(selectedFolder));
}

QVector<DriveListItem> StorageManager::driveList() const {
    return driveListItems(volumes_, logFolder_.path());
}

}  // namespace vc
