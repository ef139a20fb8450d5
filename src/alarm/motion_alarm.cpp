#include "alarm/motion_alarm.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QThreadPool>
#include <QCoreApplication>

#include "alarm/alarm_program.h"
#include "alarm/voice_alert.h"
#include "app/station_context.h"
#include "camera/camera_slots.h"
#include "camera/event_name.h"
#include "notify/sms/gsm_modem.h"
#include "platform/clock.h"
#include "recording/recording_control.h"

namespace vc {

MotionAlarmActions::MotionAlarmActions(StationContext &ctx, CameraSlots &cameras, RecordingControl &recording,
                                       VoiceAlert &voice, GsmModem &modem, QObject *parent)
    : QObject(parent), ctx_(ctx), cameras_(cameras), recording_(recording), voice_(voice), modem_(modem) {
    for (int n = 0; n < CameraSlots::kCount; ++n) {
        connect(&cameras_.slot(n).T_R, &QTimer::timeout, this, [this, n] { T_R0Timer(n); });
        // The recording is handed over once its capture has closed it complete.
        connect(&cameras_.slot(n).V, &CaptureControl::fileCompleted, this, [this, n](const QString &file) {
            if (pendingHandOver_[n] != file) return;
            pendingHandOver_[n].clear();
            handOverRecording(file);
        });
    }
}

bool MotionAlarmActions::copyIntoCache(const QString &file, const QString &cacheFolder) {
    // QFile::copy never replaces an existing file: a waiting hand-over stays as it is.
    return QFile::copy(file, cacheFolder + QFileInfo(file).fileName());
}

void MotionAlarmActions::MotionAlarm(int n) {
    CameraSlot &s = cameras_.slot(n);
    const QString event = eventName(s.name(), Clock::now());
    if (s.T_R.isActive()) {
        s.T_R.start();  // the episode goes on: its full countdown starts again
        return;
    }
    const QString number = QString::number(n);
    ++counters_[n];
    ctx_.Log(ctx_.msg(QStringLiteral("log_motion_detected")) + number + QStringLiteral(" (") + s.title() + u')', 5);

    const QString frame = ctx_.logFolder + QStringLiteral("frame/") + event + QStringLiteral(".jpg");
    if (ctx_.flag(QStringLiteral("CB_motion_capture"))) {
        QDir().mkpath(ctx_.logFolder + QStringLiteral("frame"));
        s.V.SaveFrameJPG(frame, 100);
        ctx_.log.AlarmLog(number, QStringLiteral("P"), frame);
    }
    if (ctx_.flag(QStringLiteral("CB_motion_rec")) && !s.recording()) {
        recording_.StartRecording(n);
        s.T_R.start(ctx_.setting(QStringLiteral("E_motion_rec_length")).toInt() * 1000);
        s.setRecording(true);
    }
    if (ctx_.flag(QStringLiteral("CB_motion_snd")) && voice_.Play(n, AlertKind::CAMERA) == -1)
        ctx_.Log(ctx_.msg(QStringLiteral("msg_snd_err1")) + number + ctx_.msg(QStringLiteral("msg_snd_err2")), 3);
    // A frame that was not saved is simply not copied.
    if (ctx_.flag(QStringLiteral("CB_motion_mail"))) copyIntoCache(frame, ctx_.folders.emailCache());
    if (ctx_.flag(QStringLiteral("CB_motion_ftp"))) copyIntoCache(frame, ctx_.folders.ftpCache());
    if (ctx_.flag(QStringLiteral("CB_motion_sms")) && !ctx_.setting(QStringLiteral("E_mobile_no")).isEmpty())
        modem_.SendSms(ctx_.msg(QStringLiteral("msg_sms_cam")) + QStringLiteral("Cam ") + number + u'(' + s.title() +
                       u')');
    const QString program = ctx_.setting(QStringLiteral("E_motion_launch"));
    if (ctx_.flag(QStringLiteral("CB_motion_launch")) && !program.isEmpty())
        launchMotionProgram(program, n, ctx_.flag(QStringLiteral("CB_motion_launch_id")), event,
                            ctx_.flag(QStringLiteral("CB_motion_launch_file")));
}

void MotionAlarmActions::queueRecording(const QString &file, const char *enabledKey, const char *sizeKey,
                                        const char *oversizeKey, const QString &cacheFolder, const char *cacheError) {
    if (!ctx_.flag(QLatin1String(enabledKey))) return;
    const qint64 limit = ctx_.setting(QLatin1String(sizeKey)).toLongLong() * 1000;
    if (limit < QFileInfo(file).size()) {
        ctx_.Log(ctx_.msg(QLatin1String(oversizeKey)) + file, 2);
        return;
    }
    // A recording may be megabytes on a slow disk: it is copied off the main thread, and a
    // failure comes back to be logged here.
    QPointer<MotionAlarmActions> self(this);
    const QString error = QLatin1String(cacheError);
    QThreadPool::globalInstance()->start([self, file, cacheFolder, error] {
        if (copyIntoCache(file, cacheFolder)) return;
        QMetaObject::invokeMethod(qApp, [self, error] {
            if (self) self->ctx_.Log(error, 4);
        });
    });
}

void MotionAlarmActions::T_R0Timer(int n) {
    CameraSlot &s = cameras_.slot(n);
    s.T_R.stop();
    const QString file = s.V.CapFilename();
    if (ctx_.flag(QStringLiteral("CB_motion_mail")) || ctx_.flag(QStringLiteral("CB_motion_ftp")))
        pendingHandOver_[n] = file;
    recording_.StopRecording(n);
    s.setRecording(false);
}

void MotionAlarmActions::handOverRecording(const QString &file) {
    queueRecording(file, "CB_motion_mail", "E_email_size", "log_mail_oversize", ctx_.folders.emailCache(),
                   "Cache Error (email)!");
    queueRecording(file, "CB_motion_ftp", "E_ftp_size", "log_ftp_oversize", ctx_.folders.ftpCache(),
                   "Cache Error (FTP)!");
}

QString MotionAlarmActions::B0Click(int n) {
    if (voice_.Play(n, AlertKind::CAMERA) != -1) return QString();
    return ctx_.msg(QStringLiteral("msg_snd_err1")) + QString::number(n) + QStringLiteral(".wav") +
           ctx_.msg(QStringLiteral("msg_snd_err2"));
}

}  // namespace vc
