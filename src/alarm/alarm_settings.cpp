#include "alarm/alarm_settings.h"

#include "camera/camera_slots.h"
#include "settings/system_settings.h"

namespace vc {
namespace {

QString key(const char *pattern, int n) { return QString::fromLatin1(pattern).arg(n); }

}  // namespace

bool AlarmSettings::motionStill() const { return settings_.flag(QStringLiteral("CB_motion_capture")); }
bool AlarmSettings::motionRecording() const { return settings_.flag(QStringLiteral("CB_motion_rec")); }
int AlarmSettings::motionRecordSeconds() const { return settings_.number(QStringLiteral("E_motion_rec_length")); }
bool AlarmSettings::motionVoice() const { return settings_.flag(QStringLiteral("CB_motion_snd")); }
bool AlarmSettings::motionSms() const { return settings_.flag(QStringLiteral("CB_motion_sms")); }

HandOverChannels AlarmSettings::motionChannels() const {
    return {settings_.flag(QStringLiteral("CB_motion_mail")), settings_.flag(QStringLiteral("CB_motion_ftp"))};
}

std::optional<MotionProgramSettings> AlarmSettings::motionProgram() const {
    const QString commandLine = settings_.value(QStringLiteral("E_motion_launch"));
    if (!settings_.flag(QStringLiteral("CB_motion_launch")) || commandLine.isEmpty()) return std::nullopt;
    return MotionProgramSettings{commandLine, settings_.flag(QStringLiteral("CB_motion_launch_id")),
                                 settings_.flag(QStringLiteral("CB_motion_launch_file"))};
}

QString AlarmSettings::sensorName(int n) const { return settings_.value(key("E_sen%1", n)); }
bool AlarmSettings::sensorNormallyHigh(int n) const { return settings_.flag(key("CB_sen%1_1", n)); }
bool AlarmSettings::sensorVoice() const { return settings_.flag(QStringLiteral("CB_sensor_snd")); }
bool AlarmSettings::sensorSms() const { return settings_.flag(QStringLiteral("CB_sensor_sms")); }

bool AlarmSettings::sensorNotice() const {
    return settings_.flag(QStringLiteral("CB_sensor_email")) && !settings_.value(QStringLiteral("E_mail_to")).isEmpty();
}

int AlarmSettings::sensorCamera(int n) const {
    bool ok = false;
    const int c = settings_.value(key("CBox_SenCam%1", n)).trimmed().toInt(&ok);
    if (!ok || c < 0 || c >= CameraSlots::kCount) return -1;
    return settings_.flag(key("CB_SenCam%1", n)) ? c : -1;
}

HandOverChannels AlarmSettings::sensorChannels(int n) const {
    return {settings_.flag(key("CB_SenMail%1", n)), settings_.flag(key("CB_SenFTP%1", n))};
}

QString AlarmSettings::sensorProgram(int n, bool atEnd) const {
    if (!settings_.flag(key("CB_SenProg%1", n))) return QString();
    return settings_.value(key(atEnd ? "E_SenProg%1R" : "E_SenProg%1", n));
}

bool AlarmSettings::smsNumberSet() const { return !settings_.value(QStringLiteral("E_mobile_no")).isEmpty(); }

qint64 AlarmSettings::mailSizeLimit() const { return qint64(settings_.number(QStringLiteral("E_email_size"))) * 1000; }
qint64 AlarmSettings::ftpSizeLimit() const { return qint64(settings_.number(QStringLiteral("E_ftp_size"))) * 1000; }

}  // namespace vc
