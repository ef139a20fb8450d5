#pragma once
// What happens when an armed camera fires: the alarm line, a still frame, a motion
// recording that lasts until motion has stopped for a while, the voice alert, copies for
// the mail and FTP queues, an SMS and an external program, each switched by its setting.
// A firing camera whose motion recording still runs only extends that recording.
#include <QObject>
#include <QString>
#include <array>

#include "core/program_folders.h"

namespace vc {

class CameraSlots;
class GsmModem;
class RecordingControl;
class VoiceAlert;
class EventSink;
class InterfaceTexts;
class LogFolder;
class SystemSettings;

class MotionAlarmActions : public QObject {
    Q_OBJECT
public:
    struct Seams {
        const ProgramFolders &folders;  // the mail and FTP caches
        const LogFolder &logFolder;
        const SystemSettings &settings;
        const InterfaceTexts &texts;
        EventSink &events;
    };
    MotionAlarmActions(const Seams &seams, CameraSlots &cameras, RecordingControl &recording, VoiceAlert &voice,
                       GsmModem &modem, QObject *parent = nullptr);

    void MotionAlarm(int n);
    // The end of a motion episode of slot n: stop the recording the alarm started, if any,
    // and queue it for mail and FTP.
    void T_R0Timer(int n);
    // Queues a finished recording for mail and FTP within their size limits.
    void handOverRecording(const QString &file);
    // The voice-alert test button of camera n: the error text to show, empty when it plays.
    QString B0Click(int n);

    // Motion events per camera since the daily report last read them.
    std::array<int, 16> &motionCounters() { return counters_; }

private:
    // Copies `file` into a cache folder unless a file of that name waits there already.
    static bool copyIntoCache(const QString &file, const QString &cacheFolder);
    void queueRecording(const QString &file, const char *enabledKey, const char *sizeKey, const char *oversizeKey,
                        const QString &cacheFolder, const char *cacheError);

    const ProgramFolders &folders_;
    const LogFolder &logFolder_;
    const SystemSettings &settings_;
    const InterfaceTexts &texts_;
    EventSink &events_;
    CameraSlots &cameras_;
    RecordingControl &recording_;
    VoiceAlert &voice_;
    GsmModem &modem_;
    std::array<int, 16> counters_{};
    // The motion recording of each slot waiting for its capture to finish the file.
    std::array<QString, 16> pendingHandOver_;
};

}  // namespace vc
