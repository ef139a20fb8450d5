#include "alarm/motion_alarm.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QCoreApplication>
#include <memory>

#include "alarm/alarm_program.h"
#include "alarm/voice_alert.h"
#include "camera/camera_slots.h"
#include "camera/event_name.h"
#include "core/event_sink.h"
#include "core/log_folder.h"
#include "notify/sms/gsm_modem.h"
#include "platform/clock.h"
#include "platform/pool_job.h"
#include "recording/recording_control.h"
#include "settings/interface_texts.h"
#include "settings/system_settings.h"

namespace vc {

MotionAlarmActions::MotionAlarmActions(const Seams &seams, CameraSlots &cameras, RecordingControl &recording,
                                       VoiceAlert &voice, GsmModem &modem, QObject *parent)
    : QObject(parent),
      folders_(seams.folders),
      logFolder_(seams.logFolder),
      settings_(seams.settings),
      texts_(seams.texts),
      events_(seams.events),
      cameras_(cameras),
      recording_(recording),
      voice_(voice),
      modem_(modem),
      stills_(this, "stills") {
    for (int n = 0; n < CameraSlots::kCount; ++n) {
        connect(&cameras_.slot(n).T_R, &QTimer::timeout, this, [this, n] { T_R0Timer(n); });
        CaptureControl &V = cameras_.slot(n).V;
        // A file created while the alarm's recording runs is one of its parts.
        connect(&V, &CaptureControl::fileOpened, this, [this, n](const QString &file) {
            if (cameras_.slot(n).isMotionRecording()) rememberMotionFile(n, file);
        });
        // Each part is handed over once its capture has closed it complete.
        connect(&V, &CaptureControl::fileCompleted, this, [this, n](const QString &file) {
            if (motionFiles_[n].removeAll(file) > 0) handOverRecording(file);
        });
    }
}

bool MotionAlarmActions::copyIntoCache(const QString &file, const QString &cacheFolder) {
    // QFile::copy never replaces an existing file: a waiting hand-over stays as it is.
    return QFile::copy(file, cacheFolder + QFileInfo(file).fileName());
}

void MotionAlarmActions::MotionAlarm(int n) {
    CameraSlot &s = cameras_.slot(n);
    if (s.T_R.isActive()) {
        continueEpisode(n);
        return;
    }
    const QDateTime now = Clock::now();
    const QString event = eventName(s.name(), now);
    episodeStart_[n] = now;
    episodeLines_[n] = 0;
    const QString number = QString::number(n);
    ++counters_[n];
    events_.Log(texts_.msg(QStringLiteral("log_motion_detected")) + cameraName(s, texts_), grade::Alarm);

    const QString frame = logFolder_.path() + QStringLiteral("frame/") + event + QStringLiteral(".jpg");
    const bool still = settings_.flag(QStringLiteral("CB_motion_capture"));
    std::shared_ptr<FrameSnapshot> picture;
    if (still) {
        picture = std::make_shared<FrameSnapshot>(s.V.frames()->latest());  // the alarm's moment
        events_.AlarmLog(number, QStringLiteral("P"), frame);
    }
    startMotionRecording(n);
    // The episode: further motion restarts its countdown instead of raising new alarms,
    // whether or not a recording runs.
    s.T_R.start(settings_.number(QStringLiteral("E_motion_rec_length")) * 1000);
    if (settings_.flag(QStringLiteral("CB_motion_snd")) && voice_.Play(n, AlertKind::CAMERA) == -1)
        events_.Log(texts_.msg(QStringLiteral("msg_snd_err1")) + number + texts_.msg(QStringLiteral("msg_snd_err2")), grade::Warning);
    if (settings_.flag(QStringLiteral("CB_motion_sms")) && !settings_.value(QStringLiteral("E_mobile_no")).isEmpty())
        modem_.SendSms(texts_.msg(QStringLiteral("msg_sms_cam")) + QStringLiteral("Cam ") + number + u'(' + s.title() +
                       u')');
    std::optional<MotionProgram> program;
    const QString commandLine = settings_.value(QStringLiteral("E_motion_launch"));
    if (settings_.flag(QStringLiteral("CB_motion_launch")) && !commandLine.isEmpty())
        program = MotionProgram{commandLine, n, settings_.flag(QStringLiteral("CB_motion_launch_id")), event,
                                settings_.flag(QStringLiteral("CB_motion_launch_file"))};
    // A program told the still's name starts once the still is on disk; any other at once.
    const bool programWaits = still && program && program->appendFrame;
    if (still) saveStill(std::move(picture), frame, programWaits ? program : std::nullopt);
    if (program && !programWaits) launch(*program);
}

void MotionAlarmActions::rememberMotionFile(int n, const QString &file) {
    QStringList &files = motionFiles_[n];
    if (files.contains(file)) return;
    files.append(file);
    // A capture that never closed a file (it failed before writing it) leaves no waiting
    // name behind for long.
    constexpr int kKept = 8;
    if (files.size() > kKept) files.removeFirst();
}

bool MotionAlarmActions::startMotionRecording(int n) {
    CameraSlot &s = cameras_.slot(n);
    if (!settings_.flag(QStringLiteral("CB_motion_rec")) || s.recording()) return false;
    if (!recording_.StartRecording(n)) return false;
    s.setRecording(true, RecordingKind::Motion);
    return true;
}

void MotionAlarmActions::continueEpisode(int n) {
    CameraSlot &s = cameras_.slot(n);
    s.T_R.start();  // the episode goes on: its full countdown starts again
    // Motion recording switched on since the alarm records from now on.
    startMotionRecording(n);
    // A long episode says every 10 minutes that it goes on, with its length so far.
    constexpr qint64 kEvery = 600;
    const qint64 seconds = episodeStart_[n].secsTo(Clock::now());
    if (seconds / kEvery <= episodeLines_[n]) return;
    episodeLines_[n] = int(seconds / kEvery);
    const QString length = QStringLiteral("%1:%2:%3")
                               .arg(seconds / 3600)
                               .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
                               .arg(seconds % 60, 2, 10, QLatin1Char('0'));
    events_.Log(texts_.msg(QStringLiteral("log_motion_continues")) + cameraName(s, texts_) +
                    texts_.msg(QStringLiteral("log_motion_continues_for")) + length,
                grade::Alarm);
}

void MotionAlarmActions::saveStill(std::shared_ptr<const FrameSnapshot> picture, const QString &frame,
                                   std::optional<MotionProgram> program) {
    QStringList caches;
    if (settings_.flag(QStringLiteral("CB_motion_mail"))) caches.append(folders_.emailCache());
    if (settings_.flag(QStringLiteral("CB_motion_ftp"))) caches.append(folders_.ftpCache());
    stills_.run(
        [this, picture, frame, caches] {
            QDir().mkpath(QFileInfo(frame).path());
            const bool written = stillWriter_.write(*picture, frame, 100);
            // A frame that was not saved is simply not copied.
            if (written)
                for (const QString &cache : caches) copyIntoCache(frame, cache);
            return written;
        },
        [this, frame, program](bool written) {
            if (!written) events_.Log(texts_.msg(QStringLiteral("log_still_fail")) + frame, grade::Error);
            if (program) launch(*program);
        });
}

void MotionAlarmActions::launch(const MotionProgram &p) {
    launchMotionProgram(p.commandLine, p.camera, p.appendCamera, p.event, p.appendFrame);
}

void MotionAlarmActions::queueRecording(const QString &file, bool enabled, const char *sizeKey,
                                        const char *oversizeKey, const QString &cacheFolder, const char *cacheError) {
    if (!enabled) return;
    const qint64 limit = qint64(settings_.number(QLatin1String(sizeKey))) * 1000;
    // A recording may be megabytes on a slow disk: it is measured and copied off the main
    // thread, and what went wrong comes back to be logged here.
    QPointer<MotionAlarmActions> self(this);
    const QString oversize = texts_.msg(QLatin1String(oversizeKey)) + file;
    const QString error = QLatin1String(cacheError);
    runOnPool([self, file, cacheFolder, limit, oversize, error] {
        const bool tooBig = limit < QFileInfo(file).size();
        if (!tooBig && copyIntoCache(file, cacheFolder)) return;
        QMetaObject::invokeMethod(qApp, [self, tooBig, oversize, error] {
            if (!self) return;
            if (tooBig)
                self->events_.Log(oversize, grade::Minor);
            else
                self->events_.Log(error, grade::Error);
        });
    });
}

void MotionAlarmActions::T_R0Timer(int n) { endEpisode(n); }

void MotionAlarmActions::endEpisode(int n) {
    CameraSlot &s = cameras_.slot(n);
    s.T_R.stop();
    // Only a recording this alarm started ends with the episode; the operator's goes on.
    if (!s.isMotionRecording()) return;
    // The file being written is the last part, even when its creation has not been
    // reported yet.
    rememberMotionFile(n, s.V.CapFilename());
    recording_.StopRecording(n);
    s.setRecording(false);
}

void MotionAlarmActions::handOverRecording(const QString &file) {
    handOverRecording(file, settings_.flag(QStringLiteral("CB_motion_mail")),
                      settings_.flag(QStringLiteral("CB_motion_ftp")));
}

void MotionAlarmActions::handOverRecording(const QString &file, bool mail, bool ftp) {
    queueRecording(file, mail, "E_email_size", "log_mail_oversize", folders_.emailCache(), "Cache Error (email)!");
    queueRecording(file, ftp, "E_ftp_size", "log_ftp_oversize", folders_.ftpCache(), "Cache Error (FTP)!");
}

QString MotionAlarmActions::B0Click(int n) {
    if (voice_.Play(n, AlertKind::CAMERA) != -1) return QString();
    return texts_.msg(QStringLiteral("msg_snd_err1")) + QString::number(n) + QStringLiteral(".wav") +
           texts_.msg(QStringLiteral("msg_snd_err2"));
}

}  // namespace vc
