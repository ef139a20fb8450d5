#pragma once
// What the cameras' sources say, for the operator's log: FFmpeg's own messages at grade
// Trace with the camera whose thread produced them, and, once each time it changes, why a
// camera cannot be opened, in plain words from the language files at grade Minor. A lost
// camera is told once: FFmpeg's lines of a camera are collapsed (the first one, then
// "repeated N times" when the camera opens again or every ten minutes), its reason is told
// once it has settled (a camera going down answers oddly for a moment: a server half shut
// down sends garbage), and its return is told with how long it was away.
#include <QObject>
#include <QTimer>
#include <map>
#include <memory>

#include "camera/capture/ffmpeg_messages.h"
#include "camera/capture/source_problem.h"
#include "eventlog/repeat_collapser.h"

namespace vc {

class CameraSlot;
class CaptureControl;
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
    static constexpr int kSettleMs = 1000;  // a reason is told when it still holds after this

    struct Watch {
        const CaptureControl *control = nullptr;
        SourceProblem told = SourceProblem::None;  // the reason logged, until the camera opens
        QTimer settle;
    };
    void problemChanged(int n, SourceProblem problem);
    void tellSettled(int n);
    static QString ffmpegKey(const QString &camera);

    const InterfaceTexts &texts_;
    EventSink &events_;
    RepeatCollapser repeats_;
    std::map<int, std::unique_ptr<Watch>> watches_;  // per camera number
    FfmpegMessages ffmpeg_;
};

}  // namespace vc
