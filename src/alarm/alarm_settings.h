#pragma once
// Every setting the alarm actions read, by source kind, in one place. Each is read when the
// action runs, so a setting changed between two alarms applies from the next one.
#include <QString>
#include <optional>

namespace vc {

class SystemSettings;

// The channels a finished recording is handed to.
struct HandOverChannels {
    bool mail = false;
    bool ftp = false;
};

// The external program of a camera's motion alarm and what is appended to its command line.
struct MotionProgramSettings {
    QString commandLine;
    bool appendCamera = false;
    bool appendFrame = false;
};

class AlarmSettings {
public:
    explicit AlarmSettings(const SystemSettings &settings) : settings_(settings) {}

    // A camera's motion.
    bool motionStill() const;
    bool motionRecording() const;
    int motionRecordSeconds() const;
    bool motionVoice() const;
    bool motionSms() const;
    HandOverChannels motionChannels() const;  // for its still and its recording
    // Set when the program is switched on and has a command line.
    std::optional<MotionProgramSettings> motionProgram() const;

    // A sensor.
    QString sensorName(int n) const;
    bool sensorNormallyHigh(int n) const;
    bool sensorVoice() const;
    bool sensorSms() const;
    bool sensorNotice() const;  // the notice mail, when a recipient is set
    // The camera that sensor n records, or -1 when none is chosen or its box is unticked.
    int sensorCamera(int n) const;
    HandOverChannels sensorChannels(int n) const;
    // The program the trip (or, with `atEnd`, the return to normal) starts; empty when none.
    QString sensorProgram(int n, bool atEnd) const;

    // Both kinds.
    bool smsNumberSet() const;
    // The size limits of a recording handed over, in bytes.
    qint64 mailSizeLimit() const;
    qint64 ftpSizeLimit() const;

private:
    const SystemSettings &settings_;
};

}  // namespace vc
