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
#include "settings/interface_texts.h"
#include "settings/system_settings.h"

namespace vc {
namespace {

constexpr int kTickIdleMs = 30000;   // between ticks while there is nothing to do
constexpr int kTickEntryMs = 30000;  // while a tick runs (a slow disk), the timer looks in rarely
constexpr int kTickExitMs = 1000;    // ticks follow one second apart
constexpr qint64 kRoomEndsEpisodeSeconds = 60;  // a full-disk episode ends after this long with room

const QString kLeftOut = QStringLiteral("log_volume_left_out");
const QString kHeldKey = QStringLiteral("log_rec_held_full");
const QString kBackKey = QStringLiteral("log_rec_space_back");

// The date in a recording file name "V<n>_YYMMDD_HHMMSS.avi": the six characters after the
// first "_", whatever the container. A name without one (the holding file "~V<n>.avi") has
// no date.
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
      host_(host),
      repeats_(seams.events, seams.texts),
      worker_(&storageTimer, "storage") {
    storageTimer.setObjectName(QStringLiteral("T_Sys"));
    storageTimer.setInterval(kTickIdleMs);
    QObject::connect(&storageTimer, &QTimer::timeout, [this] { storageTick(); });
}

StorageManager::~StorageManager() = default;

void StorageManager::setDeletionBatch(int filesPerTick, int budgetMs) {
    filesPerTick_ = qMax(1, filesPerTick);
    budgetMs_ = qMax(1, budgetMs);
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

QString StorageManager::chooseLogFolder() {
    logFolder_.set(pickLogFolder());
    if (!settings_.get(keys::StorageUserFolder)) {
        for (const QString &root : volumes_.volumes())
            if (logFolderOn(root).isEmpty()) reportLeftOut(root);
    }
    return logFolder_.path();
}

void StorageManager::reportLeftOut(const QString &root) {
    if (leftOut_.contains(root)) return;
    leftOut_.insert(root);
    events_.logLine(texts_.msg(kLeftOut) + root, grade::Notice);
}

QString StorageManager::pickLogFolder() {
    auto &s = settings_;
    const QString freeKey = QStringLiteral("log_logdisk_free");
    auto logFree = [&](const QString &volume) {
        events_.logLine(texts_.msg(freeKey) + groupedMbCents(double(volumes_.freeMb(volume))) +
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

    if (s.get(keys::StorageUserFolder)) {
        const QString stored = s.get(keys::StorageFolder);
        const QString user = stored.isEmpty() ? QString() : withTrailingSlash(stored);
        const QString volume = usableVolume(user);
        if (!volume.isEmpty()) {
            makeLogFolder(user);
            events_.logLine(texts_.msg(QStringLiteral("log_use_user_folder")) + user, grade::Plain);
            logFree(volume);
            return user;
        }
        events_.logLine(texts_.msg(QStringLiteral("log_drive_not_exist")), grade::Plain);
        s.set(keys::StorageAutomatic, true);
        s.set(keys::StorageUserFolder, false);
        QString chosen = programFallback;
        for (const QString &root : volumes_.volumes()) {
            const QString folder = logFolderOn(root);
            if (folder.isEmpty() || volumes_.freeMb(root) < StorageLimits::kFallbackMinMb) continue;
            makeLogFolder(folder);
            chosen = folder;
            break;
        }
        s.set(keys::StorageFolder, chosen);
        return chosen;
    }

    const QString lastFolder = s.get(keys::LastLogFolder);
    const QString last = lastFolder.isEmpty() ? QString() : withTrailingSlash(lastFolder);
    const QString lastVolume = usableVolume(last);
    if (!lastVolume.isEmpty()) {
        makeLogFolder(last);
        events_.logLine(texts_.msg(QStringLiteral("log_use_last_log")) + last, grade::Plain);
        logFree(lastVolume);
        return last;
    }
    for (const QString &root : volumes_.volumes()) {
        const QString folder = logFolderOn(root);
        // A small volume qualifies once it has more than it keeps free.
        const qint64 minBytes =
            qMin(StorageLimits::kStartupMinBytes, (keptFreeMb(volumes_, root) + 1) * kBytesPerMb);
        if (folder.isEmpty() || volumes_.freeBytes(root) < minBytes) continue;
        makeLogFolder(folder);
        events_.logLine(texts_.msg(QStringLiteral("log_folder_setup")) + folderForSentence(folder) + u'.',
                 grade::Plain);
        logFree(root);
        return folder;
    }
    events_.logLine(texts_.msg(QStringLiteral("log_no_space")) + folderForSentence(programFallback) + u'.',
             grade::Plain);
    return programFallback;
}

// ---------------------------------------------------------------------------------------
// The tick

void StorageManager::storageTick() {
    if (tickRunning_) return;
    tickRunning_ = true;
    storageTimer.setInterval(kTickEntryMs);
    worker_.run([&volumes = volumes_, folder = logFolder_.path()] { return readSpace(volumes, folder); },
                [this](const SpaceReading &space) { spaceRead(space); });
}

void StorageManager::spaceRead(const SpaceReading &space) {
    if (!space.full()) {
        for (const char *key : {"msg_log_full", "msg_log_searching", "msg_log_cleancurrent"})
            repeats_.conditionEnded(QLatin1String(key));
        resumeHeldRecordings();
        return finishTick();
    }
    lastFull_ = Clock::now();

    repeats_.report(QStringLiteral("msg_log_full"),
                    texts_.msg(QStringLiteral("msg_log_full")) + QStringLiteral(" [") +
                        QString::number(space.freeMb) + u']',
                    grade::Alarm);
    StoragePassInput in;
    // Auto mode is the initial choice: settings that name neither mode (never saved) run it.
    const bool neither =
        settings_.text(keys::StorageAutomatic).isEmpty() && settings_.text(keys::StorageUserFolder).isEmpty();
    in.autoMode = settings_.get(keys::StorageAutomatic) || neither;
    in.userMode = settings_.get(keys::StorageUserFolder);
    if (!in.autoMode && !in.userMode) return finishTick();
    in.space = space;
    in.openFiles = openFiles();
    in.rowLimit = rowLimit(int(in.openFiles.size()));
    in.rows = rows_.oldestCameraRows(in.rowLimit);
    in.undeletable = undeletable_;
    in.filesPerTick = filesPerTick_;
    in.budgetMs = budgetMs_;
    in.programFolder = folders_.program;
    in.home = QDir::homePath();
    worker_.run([&volumes = volumes_, in] { return runStoragePass(volumes, in); },
                [this](const StoragePassResult &pass) {
                    applyPass(pass);
                    finishTick();
                });
}

int StorageManager::rowLimit(int openFiles) const {
    // Enough rows to get past every file known to refuse deletion and every file being
    // written, and still fill a batch.
    return int(undeletable_.size()) + openFiles + filesPerTick_ + 1;
}

QSet<QString> StorageManager::openFiles() const {
    QSet<QString> files;
    if (!host_) return files;
    for (const QString &file : host_->openFiles()) files.insert(file);
    // A recording's next file may be created while the pass runs: it counts as open already.
    for (int slot = 0; slot < RecordingHost::kSlots; ++slot)
        if (host_->recordingOf(slot) != RecordingHost::Recording::None) files.insert(host_->capFilename(slot));
    return files;
}

QString StorageManager::cameraList(const QVector<int> &cameras) {
    QStringList numbers;
    for (int slot : cameras) numbers.append(QString::number(slot));
    return numbers.join(QStringLiteral(", "));
}

void StorageManager::holdRecordings() {
    if (!host_) return;
    QVector<int> held;
    for (int slot = 0; slot < RecordingHost::kSlots; ++slot)
        if (host_->holdForSpace(slot)) held.append(slot);
    if (held.isEmpty()) return;
    // A camera that starts again on the full disk (a motion alarm) is stopped again by a later
    // tick: one line while the disk stays full.
    repeats_.report(kHeldKey, texts_.msg(kHeldKey) + cameraList(held), grade::Alarm);
}

void StorageManager::resumeHeldRecordings() {
    // Room for a minute ends the episode: its repeats are summed up, and the next stop is
    // told in full again.
    if (lastFull_.isValid() && lastFull_.secsTo(Clock::now()) >= kRoomEndsEpisodeSeconds) {
        repeats_.conditionEnded(kHeldKey);
        repeats_.conditionEnded(kBackKey);
        lastFull_ = QDateTime();
    }
    if (!host_ || !host_->waitingForSpace()) return;
    const QVector<int> started = host_->resumeAfterSpace();
    // A volume too small for its cameras stops and resumes them again and again: both
    // lines are said once, then summarised, like the full volume's own line.
    if (!started.isEmpty())
        repeats_.report(kBackKey, texts_.msg(kBackKey) + cameraList(started), grade::Plain);
}

void StorageManager::applyPass(const StoragePassResult &pass) {
    undeletable_ = pass.undeletable;
    if (pass.holdRecordings) holdRecordings();
    for (const StorageStep &step : pass.steps) {
        switch (step.kind) {
        case StorageStep::Kind::Line:
            if (step.key == kLeftOut) {
                reportLeftOut(step.text);
                break;
            }
            // The search and clean-up notes come every tick while nothing can be freed.
            if (step.key == QLatin1String("msg_log_searching") || step.key == QLatin1String("msg_log_cleancurrent"))
                repeats_.report(step.key, texts_.msg(step.key) + step.text, step.grade);
            else
                events_.logLine(texts_.msg(step.key) + step.text, step.grade);
            break;
        case StorageStep::Kind::RemoveRow:
            rows_.deleteCameraRow(step.rowId);
            break;
        case StorageStep::Kind::MoveLogFolder:
            logFolder_.set(step.text);
            continueManualRecordings();
            break;
        }
    }
}

void StorageManager::finishTick() {
    splitRecordings();
    // The daily report looks at the date here, after the splitting.
    if (tickEnded) tickEnded();
    storageTimer.setInterval(kTickExitMs);
    tickRunning_ = false;
}

void StorageManager::continueManualRecordings() {
    if (!host_) return;
    for (int slot = 0; slot < RecordingHost::kSlots; ++slot)
        if (host_->recordingOf(slot) == RecordingHost::Recording::Manual)
            host_->startRecording(slot, logFolder_.path());
}

// ---------------------------------------------------------------------------------------
// Splitting

void StorageManager::splitRecordings() {
    if (!host_) return;
    const QString today = Clock::now().toString(QStringLiteral("yyMMdd"));
    const bool bySize = settings_.get(keys::SplitBySize);
    bool sizeValid = false;
    const double splitMb = settings_.text(keys::SplitMegabytes).trimmed().toDouble(&sizeValid);
    // A split size that is no positive number would start a new file every second.
    if (bySize && (!sizeValid || splitMb <= 0)) return;
    const bool copy = settings_.get(keys::CopyRecordings);
    const bool ftp = settings_.get(keys::UploadRecordings);

    for (int slot = 0; slot < RecordingHost::kSlots; ++slot) {
        // A motion recording that lasts is split like any other; its parts go to the alarm's
        // own channels (mail, FTP) rather than the mirror.
        const RecordingHost::Recording how = host_->recordingOf(slot);
        if (how == RecordingHost::Recording::None) continue;
        const QString file = host_->capFilename(slot);
        // A recording still in its holding file (no date in its name) moves onto a dated file
        // at once in either mode: the holding file has no Camera row and is reused.
        if (!bySize || dateInFileName(file).isEmpty()) {
            if (dateInFileName(file) != today) host_->startRecording(slot, logFolder_.path());
            continue;
        }
        const qint64 bytes = host_->capFileSize(slot);
        if (bytes < 0) continue;
        const double sizeMb = double(bytes) / double(kBytesPerMb);
        if (sizeMb < splitMb) continue;
        host_->startRecording(slot, logFolder_.path());
        // A file that grew far past the split size (the station was busy or the size was
        // just lowered) is not worth mirroring.
        if (how == RecordingHost::Recording::Manual && sizeMb < 1.5 * splitMb) {
            if (copy) queues_.copyWaiting.append(file);
            if (ftp) queues_.uploadWaiting.append(file);
        }
    }
}

// ---------------------------------------------------------------------------------------
// Storage page

void StorageManager::assignLogFolder(const QString &selectedFolder) {
    if (selectedFolder.isEmpty()) return;
    settings_.set(keys::StorageFolder, assignedLogFolder(selectedFolder));
}

QVector<DriveListItem> StorageManager::driveList() const {
    return driveListItems(volumes_, logFolder_.path(), texts_);
}

}  // namespace vc
