#pragma once
// What happens when an armed camera fires: the alarm line, a still frame, a motion
// recording that lasts until motion has stopped for a while, the voice alert, copies for
// the mail and FTP queues, an SMS and an external program, each switched by its setting.
// A firing camera whose motion recording still runs only extends that recording.
//
// The still is the picture of the moment of the alarm, taken on the main thread; it is
// encoded, written and copied into the mail and FTP caches on the "stills" worker, in the
// order of the alarms, and a still that could not be written is logged when the worker
// answers. The alarm line and the still's Camera row come first, as the alarm happens.
#include <QObject>
#include <QString>
#include <array>
#include <memory>
#include <optional>

#include "camera/capture/still_writer.h"
#include "core/program_folders.h"
#include "platform/serial_worker.h"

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
    // The same for a recording of another alarm (the sensors), to the channels it chose.
    void handOverRecording(const QString &file, bool mail, bool ftp);
    // The voice-alert test button of camera n: the error text to show, empty when it plays.
    QString B0Click(int n);

    // Motion events per camera since the daily report last read them.
    std::array<int, 16> &motionCounters() { return counters_; }

private:
    // Copies `file` into a cache folder unless a file of that name waits there already.
    static bool copyIntoCache(const QString &file, const QString &cacheFolder);
    struct MotionProgram {
        QString commandLine;
        int camera = 0;
        bool appendCamera = false;
        QString event;
        bool appendFrame = false;
    };
    // Writes the still on the worker, then its cache copies; `program`, when set, starts
    // once the still is written (it is told the still's name).
    void saveStill(std::shared_ptr<const FrameSnapshot> picture, const QString &frame,
                   std::optional<MotionProgram> program);
    static void launch(const MotionProgram &program);
    void queueRecording(const QString &file, bool enabled, const char *sizeKey, const char *oversizeKey,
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
    StillWriter stillWriter_;  // used on the stills worker only
    SerialWorker stills_;      // last: its jobs use the still writer
};

}  // namespace vc
