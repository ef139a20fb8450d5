#pragma once
// What the cameras' sources say, for the operator's log: FFmpeg's own messages at grade
// Trace with the camera whose thread produced them, and, once each time it changes, why a
// camera cannot be opened, in plain words from the language files at grade Minor.
#include <QObject>

#include "camera/capture/ffmpeg_messages.h"
#include "camera/capture/source_problem.h"

namespace vc {

class CameraSlot;
class EventSink;
class InterfaceTexts;

class SourceMessages : public QObject {
    Q_OBJECT
public:
    SourceMessages(const InterfaceTexts &texts, EventSink &events, QObject *parent = nullptr);
    // Logs why `slot`'s camera cannot be opened whenever that changes.
    void watch(CameraSlot &slot);

    // The language key of a problem's plain words ("src_wrong_credentials").
    static QString problemKey(SourceProblem problem);

private:
    void logFfmpeg(const FfmpegLine &line);
    void logProblem(int n, SourceProblem problem, const QString &detail);

    const InterfaceTexts &texts_;
    EventSink &events_;
    FfmpegMessages ffmpeg_;
};

}  // namespace vc
