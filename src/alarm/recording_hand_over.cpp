#include "alarm/recording_hand_over.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <algorithm>
#include <utility>

#include "alarm/cache_copy.h"
#include "camera/camera_slots.h"
#include "core/event_sink.h"
#include "core/recording_files.h"
#include "platform/pool_job.h"
#include "settings/interface_texts.h"

namespace vc {

RecordingHandOver::RecordingHandOver(const AlarmSettings &settings, const ProgramFolders &folders,
                                     const InterfaceTexts &texts, EventSink &events, CameraSlots &cameras,
                                     QObject *parent)
    : QObject(parent), settings_(settings), folders_(folders), texts_(texts), events_(events), cameras_(cameras) {
    for (int n = 0; n < CameraSlots::kCount; ++n) {
        CaptureControl &capture = cameras_.slot(n).capture();
        // A file created while the alarm's recording runs is one of its parts.
        connect(&capture, &CaptureControl::fileOpened, this, [this, n](const QString &file) {
            if (cameras_.slot(n).isMotionRecording()) followMotionRecording(n, file);
        });
        connect(&capture, &CaptureControl::fileCompleted, this, [this, n](const QString &file) { fileCompleted(n, file); });
    }
}

void RecordingHandOver::followMotionRecording(int n, const QString &file) {
    QStringList &files = motionFiles_[n];
    if (std::any_of(files.begin(), files.end(), [&](const QString &f) { return sameRecording(f, file); })) return;
    files.append(file);
    // A capture that never closed a file (it failed before writing it) leaves no waiting
    // name behind for long.
    constexpr int kKept = 8;
    if (files.size() > kKept) files.removeFirst();
}

void RecordingHandOver::handOverWhenClosed(int n, const QString &file, HandOverChannels channels) {
    if (channels.mail || channels.ftp) sensorStopped_[n] = {file, channels};
}

// The file closed is named as written: its suffix is the container's even where the
// recording was named with the other one (an H.265 camera writes MP4).
void RecordingHandOver::fileCompleted(int n, const QString &file) {
    if (motionFiles_[n].removeIf([&](const QString &f) { return sameRecording(f, file); }) > 0)
        handOverMotionRecording(file);
    Waiting &w = sensorStopped_[n];
    if (w.file.isEmpty() || !sameRecording(w.file, file)) return;
    const Waiting ready = std::exchange(w, Waiting{});
    handOver(file, ready.channels);
}

void RecordingHandOver::handOverMotionRecording(const QString &file) { handOver(file, settings_.motionChannels()); }

void RecordingHandOver::handOver(const QString &file, HandOverChannels channels) {
    if (channels.mail)
        queue(file, settings_.mailSizeLimit(), "log_mail_oversize", folders_.emailCache(),
              QStringLiteral("Cache Error (email)!"));
    if (channels.ftp)
        queue(file, settings_.ftpSizeLimit(), "log_ftp_oversize", folders_.ftpCache(),
              QStringLiteral("Cache Error (FTP)!"));
}

void RecordingHandOver::queue(const QString &file, qint64 limit, const char *oversizeKey, const QString &cacheFolder,
                              const QString &cacheError) {
    // A recording may be megabytes on a slow disk: it is measured and copied off the main
    // thread, and what went wrong comes back to be logged here.
    QPointer<RecordingHandOver> self(this);
    const QString oversize = texts_.msg(QLatin1String(oversizeKey)) + file;
    runOnPool([self, file, cacheFolder, limit, oversize, cacheError] {
        const bool tooBig = limit < QFileInfo(file).size();
        if (!tooBig && copyIntoCache(file, cacheFolder)) return;
        QMetaObject::invokeMethod(qApp, [self, tooBig, oversize, cacheError] {
            if (!self) return;
            self->events_.logLine(tooBig ? oversize : cacheError, tooBig ? grade::Minor : grade::Error);
        });
    });
}

}  // namespace vc
