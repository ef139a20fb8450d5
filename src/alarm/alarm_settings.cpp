/*
 * Reads each alarm setting from the system settings at the moment it is asked for; several getters
 * combine keys, so a switch whose companion value is empty counts as off.
 */
#include "alarm/alarm_settings.h"

#include "camera/camera_slots.h"
#include "settings/settings_keys.h"
#include "settings/system_settings.h"

namespace vc {

bool AlarmSettings::motionStill() const { return settings_.get(keys::MotionStill); }
bool AlarmSettings::motionRecording() const { return settings_.get(keys::MotionRecord); }
int AlarmSettings::motionRecordSeconds() const { return settings_.get(keys::MotionRecordSeconds); }
bool AlarmSettings::motionVoice() const { return settings_.get(keys::MotionVoice); }
bool AlarmSettings::motionSms() const { return settings_.get(keys::MotionSms); }

HandOverChannels AlarmSettings::motionChannels() const {
    return {settings_.get(keys::MotionMail), settings_.get(keys::MotionFtp)};
}

// The program needs both its switch and a non-empty command line; a command line of only spaces
// passes here, because no trim is done.
std::optional<MotionProgramSettings> AlarmSettings::motionProgram() const {
    const QString commandLine = settings_.get(keys::MotionProgramCommand);
    if (!settings_.get(keys::MotionProgram) || commandLine.isEmpty()) return std::nullopt;
    return MotionProgramSettings{commandLine, settings_.get(keys::MotionProgramCameraNumber),
                                 settings_.get(keys::MotionProgramFileName)};
}

// `n` indexes the per-sensor key tables directly and is not range-checked here.
QString AlarmSettings::sensorName(int n) const { return settings_.get(keys::SensorName[n]); }
bool AlarmSettings::sensorNormallyHigh(int n) const { return settings_.get(keys::SensorAlarmsOnHigh[n]); }
bool AlarmSettings::sensorVoice() const { return settings_.get(keys::SensorVoice); }
bool AlarmSettings::sensorSms() const { return settings_.get(keys::SensorSms); }

bool AlarmSettings::sensorNotice() const {
    return settings_.get(keys::SensorMail) && !settings_.get(keys::MailTo).isEmpty();
}

// The camera text is trimmed and parsed: " 3 " gives 3 when the record box is ticked, while "x",
// "-1" or any number at or above `CameraSlots::kCount` gives -1.
int AlarmSettings::sensorCamera(int n) const {
    bool ok = false;
    const int c = settings_.text(keys::SensorCamera[n]).trimmed().toInt(&ok);
    if (!ok || c < 0 || c >= CameraSlots::kCount) return -1;
    return settings_.get(keys::SensorRecords[n]) ? c : -1;
}

HandOverChannels AlarmSettings::sensorChannels(int n) const {
    return {settings_.get(keys::SensorMailsRecording[n]), settings_.get(keys::SensorFtpsRecording[n])};
}

QString AlarmSettings::sensorProgram(int n, bool atEnd) const {
    if (!settings_.get(keys::SensorProgram[n])) return QString();
    return settings_.text(atEnd ? keys::SensorProgramEndCommand[n] : keys::SensorProgramCommand[n]);
}

bool AlarmSettings::smsNumberSet() const { return !settings_.get(keys::SmsNumber).isEmpty(); }

// Kilobytes here are thousands of bytes, so 500 gives 500000; the value is widened to qint64
// before the multiply, so the product cannot overflow int.
qint64 AlarmSettings::mailSizeLimit() const { return qint64(settings_.get(keys::MailMaxKilobytes)) * 1000; }
qint64 AlarmSettings::ftpSizeLimit() const { return qint64(settings_.get(keys::FtpMaxKilobytes)) * 1000; }

}  // namespace vc
