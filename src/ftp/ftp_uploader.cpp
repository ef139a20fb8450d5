/*
 * Drives the FTP upload from a repeating timer on the main thread. Each tick makes one job for
 * each connected camera, writing its latest frame or deleting its picture when its switch is off.
 * The files_ worker runs those jobs, trims the queue and lists it, and hands the listing back to
 * listed on the main thread. When no pass was running, that listing becomes pass_, which
 * uploadNext feeds to the transfer client one file at a time. Each finished request deletes or
 * keeps its file and starts the next, and an empty pass_ ends the pass with passEnded.
 */
#include "ftp/ftp_uploader.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <memory>
#include <vector>

#include "alarm/arming_control.h"
#include "camera/camera_slots.h"
#include "core/event_sink.h"
#include "core/log_grades.h"
#include "core/recording_files.h"
#include "core/program_folders.h"
#include "ftp/ftp_settings.h"
#include "platform/clock.h"
#include "settings/interface_texts.h"
#include "settings/system_settings.h"

namespace vc {

namespace {

constexpr int kShortestIntervalSeconds = 10;  // the settings page's own minimum

struct FrameJob {
    QString file;
    std::shared_ptr<const FrameSnapshot> picture;  // null: the file is deleted
};

}  // namespace

QString liveFrameName(int n, bool append) {
    // The slot number is used as given, so slot 0 makes "camera0.jpg".
    return QStringLiteral("camera") + QString::number(n) + (append ? QStringLiteral("_TIMECODE.jpg") : QStringLiteral(".jpg"));
}

bool isLiveFrameName(const QString &name) {
    // Accepts one or two digits and an optional "_TIMECODE" in any case: "CAMERA12_timecode.JPG"
    // matches, "camera3_1.jpg" does not.
    static const QRegularExpression live(QStringLiteral("^camera\\d{1,2}(_TIMECODE)?\\.jpg$"),
                                         QRegularExpression::CaseInsensitiveOption);
    return live.match(name).hasMatch();
}

FtpUploader::FtpUploader(const Seams &seams, CameraSlots &cameras, const ArmingControl &arming, QObject *parent)
    : QObject(parent),
      folders_(seams.folders),
      settings_(seams.settings),
      texts_(seams.texts),
      events_(seams.events),
      cameras_(cameras),
      arming_(arming),
      files_(this, "ftp-queue") {
    uploadTimer.setObjectName(QStringLiteral("T_ftp"));
    // The timer keeps 500 ms until a tick finds a server set, and that tick replaces it with the
    // configured interval.
    uploadTimer.setInterval(500);
    connect(&uploadTimer, &QTimer::timeout, this, &FtpUploader::uploadTick);
    connect(&FTP, &TransferClient::requestDone, this, &FtpUploader::FTPRequestDone);
    connect(&FTP, &TransferClient::replyLine, this, &FtpUploader::FTPResponse);
    // A switch turned on (a profile, a remote command) needs the timer running.
    for (int n = 0; n < CameraSlots::kCount; ++n)
        connect(&cameras_.slot(n), &CameraSlot::changed, this, [this](int slot) {
            if (cameras_.slot(slot).uploadOn() && !uploadTimer.isActive()) uploadTimer.start();
        });
}

FtpUploader::~FtpUploader() = default;

void FtpUploader::start() { uploadTimer.start(500); }

void FtpUploader::uploadTick() {
    // With no server set, nothing is written, listed or sent, and the interval stays as it is.
    if (settings_.get(keys::FtpServer).trimmed().isEmpty()) return;
    // An empty interval field is filled with 5 in the settings, so the next line reads 5 seconds.
    if (settings_.text(keys::FtpIntervalSeconds).trimmed().isEmpty())
        settings_.setText(keys::FtpIntervalSeconds, QStringLiteral("5"));
    const int seconds = settings_.get(keys::FtpIntervalSeconds);
    // A zero or negative interval falls back to 10 seconds: 0 gives 10000 ms, and 30 gives 30000
    // ms.
    uploadTimer.setInterval((seconds > 0 ? seconds : kShortestIntervalSeconds) * 1000);

    const QString queue = folders_.ftpCache();
    std::vector<FrameJob> jobs;
    for (int n = 0; n < CameraSlots::kCount; ++n) {
        CameraSlot &s = cameras_.slot(n);
        // A camera that is not connected gets no job: a picture of its already in the queue is
        // neither refreshed nor deleted here.
        if (!s.capture().isConnected()) continue;
        const QString file = queue + liveFrameName(n, s.uploadAppends());
        if (s.uploadOn()) {
            // A disarmed system publishes no new pictures; those queued still go.
            if (arming_.systemArmed()) jobs.push_back({file, std::make_shared<FrameSnapshot>(s.capture().frames()->latest())});
        } else {
            jobs.push_back({file, nullptr});
        }
    }
    // Only a tick that finds no pass running starts one. Later ticks still refresh the pictures
    // and trim the queue, and listed drops their listings.
    const bool startPass = !passRunning_;
    if (startPass) passRunning_ = true;
    // The job captures this copy, so a change to queueBound after the tick does not reach the
    // worker's trim.
    const FolderBound bound = queueBound;
    files_.run(
        [this, jobs = std::move(jobs), queue, bound] {
            Listing out;
            for (const FrameJob &job : jobs) {
                if (!job.picture)
                    QFile::remove(job.file);
                else if (!stillWriter_.write(*job.picture, job.file, 80))
                    out.failedFrames << job.file;
            }
            // The trim runs after the pictures are written, so the new ones count toward the
            // bound; its result is logged as the dropped files.
            out.dropped = boundFolder(queue, QStringList{QStringLiteral("*.jpg")} + recordingNameFilters(), bound);
            const QDir dir(queue);
            // Two listings joined give the pass its order: .jpg first, then the recording files,
            // each sorted by name.
            out.files = dir.entryList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Name) +
                        dir.entryList(recordingNameFilters(), QDir::Files, QDir::Name);
            return out;
        },
        [this, startPass](Listing listing) { listed(listing, startPass); });
}

void FtpUploader::listed(const Listing &listing, bool startPass) {
    // One notice is logged for each picture the worker failed to write, without its file name.
    for (int i = 0; i < listing.failedFrames.size(); ++i)
        events_.logLine(texts_.msg(QStringLiteral("log_fail_frame")), grade::Notice);
    if (!listing.dropped.isEmpty())
        events_.logLine(texts_.msg(QStringLiteral("log_ftp_dropped")) + listing.dropped.join(QStringLiteral(", ")),
                    grade::Error);
    if (!startPass) return;  // a pass is under way: this tick only refreshed the pictures
    pass_ = listing.files;
    uploadNext();
}

void FtpUploader::uploadNext() {
    if (pass_.isEmpty()) {
        endPass();
        return;
    }
    uploading_ = pass_.takeFirst();
    // The request is built afresh for each file, so settings changed during a pass reach its next
    // upload.
    TransferRequest r = ftpUploadRequest(settings_, deadlineSeconds_);
    r.localFile = folders_.ftpCache() + uploading_;
    // The remote name takes the time this upload starts.
    r.remoteName = ftpRemoteName(ftpFolder(settings_), uploading_, Clock::now());
    if (settings_.get(keys::FtpLog))
        events_.logLine(texts_.msg(QStringLiteral("log_ftp_upload")) + r.remoteName + QStringLiteral(" ..."), grade::Plain);
    FTP.start(r);
}

void FtpUploader::FTPResponse(const QString &line) {
    if (settings_.get(keys::FtpLog))
        events_.logLine(texts_.msg(QStringLiteral("log_ftp_log")) + line, grade::Protocol);
}

void FtpUploader::FTPRequestDone(const TransferResult &result) {
    const QString file = folders_.ftpCache() + uploading_;
    if (!result.localFileMissing && !result.ok())
        events_.logLine(ftpFailureLine(texts_, settings_, result), grade::Warning);
    // Evidence stays until it is on the server; a live picture is made again next tick.
    if (result.ok() || isLiveFrameName(uploading_)) files_.run([file] { QFile::remove(file); });
    uploading_.clear();
    // A server out of reach or a refused login fails every file alike: the rest wait.
    if (!result.ok() && !result.localFileMissing && result.stage < TransferStage::Transaction) pass_.clear();
    uploadNext();
}

void FtpUploader::endPass() {
    // Clearing passRunning_ lets the next tick's listing start a new pass.
    passRunning_ = false;
    emit passEnded();
}

void FtpUploader::toggleUpload(int n) {
    CameraSlot &s = cameras_.slot(n);
    if (!s.capture().isConnected()) {
        s.setUploadOn(false);
        return;
    }
    if (!s.uploadOn()) {
        s.setUploadOn(true);
        if (!uploadTimer.isActive()) uploadTimer.start();
        events_.logLine(texts_.msg(QStringLiteral("log_ftp_start")) + QString::number(n), grade::Plain);
    } else {
        s.setUploadOn(false);
        events_.logLine(texts_.msg(QStringLiteral("log_ftp_stop")) + QString::number(n), grade::Plain);
    }
}

void FtpUploader::toggleUploadAll() {
    // The direction flips first: from its start of -1, the first click makes it 1 and switches
    // every camera on.
    uploadAllDirection = -uploadAllDirection;
    const bool on = uploadAllDirection > 0;
    // Only slots not already in the wanted state are toggled. A camera that is not connected is
    // switched off instead, so after an all-on click those slots stay off.
    for (int n = 0; n < CameraSlots::kCount; ++n)
        if (cameras_.slot(n).uploadOn() != on) toggleUpload(n);
}

}  // namespace vc
