#pragma once
// The mail and FTP hand-over of finished alarm recordings. A recording is copied into the
// mail and FTP caches only once its capture has closed it complete:
//   - every file a camera's motion recording writes (its parts when the storage manager
//     splits it, and the last one) goes to the channels the motion settings name when the
//     file is closed;
//   - the recording a sensor stopped goes to the channels the sensor chose as it stopped.
// Each copy stays within its channel's size limit; a recording too big is logged instead.
#include <QObject>
#include <QString>
#include <QStringList>
#include <array>

#include "alarm/alarm_settings.h"
#include "core/program_folders.h"

namespace vc {

class CameraSlots;
class EventSink;
class InterfaceTexts;

class RecordingHandOver : public QObject {
    Q_OBJECT
public:
    RecordingHandOver(const AlarmSettings &settings, const ProgramFolders &folders, const InterfaceTexts &texts,
                      EventSink &events, CameraSlots &cameras, QObject *parent = nullptr);

    // Queues a finished recording for the channels within their size limits; measured and
    // copied off the main thread.
    void handOver(const QString &file, HandOverChannels channels);
    // The same with the motion alarm's channels.
    void handOverMotionRecording(const QString &file);
    // `file` is (a part of) slot n's motion recording.
    void followMotionRecording(int n, const QString &file);
    // `file`, which a sensor has just stopped on slot n, is handed over once closed.
    void handOverWhenClosed(int n, const QString &file, HandOverChannels channels);

private:
    void fileCompleted(int n, const QString &file);
    void queue(const QString &file, qint64 limit, const char *oversizeKey, const QString &cacheFolder,
               const QString &cacheError);

    const AlarmSettings &settings_;
    const ProgramFolders &folders_;
    const InterfaceTexts &texts_;
    EventSink &events_;
    CameraSlots &cameras_;
    // The files each slot's motion recording has written that its capture has not closed yet.
    std::array<QStringList, 16> motionFiles_;
    struct Waiting {
        QString file;
        HandOverChannels channels;
    };
    // Per slot: the recording a sensor stopped, waiting for its capture to close it.
    std::array<Waiting, 16> sensorStopped_;
};

}  // namespace vc
