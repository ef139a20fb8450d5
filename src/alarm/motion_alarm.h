#pragma once
// What happens when an armed camera fires: the alarm line, a still frame, a motion
// recording that lasts until motion has stopped for a while, the voice alert, copies for
// the mail and FTP queues, an SMS and an external program, each switched by its setting.
// Motion during an episode extends it; a recording switched on meanwhile starts then, and
// every 10 minutes of an episode the log says the motion goes on. The other actions follow
// their settings at each new alarm. An episode ends when motion has stopped for the record
// length or when its camera is disarmed; arming again starts afresh.
//
// Every file a motion recording writes (its parts when the storage manager splits it, and
// the last one) is handed to the mail and FTP queues once its capture has closed it.
//
// The still is the picture of the moment of the alarm, taken on the main thread; it is
// encoded, written and copied into the mail and FTP caches on the "stills" worker, in the
// order of the alarms, and a still that could not be written is logged when the worker
// answers. The alarm line and the still's Camera row come first, as the alarm happens.
#include <QDateTime>
#include <QObject>
#include <QStringList>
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
    // The end of a motion episode of slot n (its timer `T_R<n>`).
    void T_R0Timer(int n);
    // Ends the episode of slot n, if one runs: stops the recording the alarm started, if
    // any, which is then queued for mail and FTP. Disarming a camera comes here too.
    void endEpisode(int n);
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
    // Motion again during the episode of slot n.
    void continueEpisode(int n);
    bool startMotionRecording(int n);
    void rememberMotionFile(int n, const QString &file);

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
    // The files each slot's motion recording has written that its capture has not closed yet.
    std::array<QStringList, 16> motionFiles_;
    // When each slot's episode began, and how many "motion continues" lines it has had.
    std::array<QDateTime, 16> episodeStart_;
    std::array<int, 16> episodeLines_{};
    StillWriter stillWriter_;  // used on the stills worker only
    SerialWorker stills_;      // last: its jobs use the still writer
};

}  // namespace vc
