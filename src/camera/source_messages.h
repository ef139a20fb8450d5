#pragma once
// What the cameras' sources say, for the operator's log: FFmpeg's own messages at grade
// Trace with the camera whose thread produced them, and, once each time it changes, why a
// camera cannot be opened, in plain words from the language files at grade Minor. A lost
// camera is told once: FFmpeg's lines of a camera are collapsed (the first one, then
// "repeated N times" when the camera opens again or every ten minutes), its reason is told
// once it has settled (a camera going down answers oddly for a moment: a server half shut
// down sends garbage), and its return is told with how long it was away. What a higher
// layer has to say about the same loss or return (a recording cut, a recording resumed) is
// added to these two lines, so a lost camera takes one line when it goes and one when it
// comes back; said when no such line is due, it stands alone.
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
    ~SourceMessages() override;  // logs what is still waiting for its line
    // Logs why `slot`'s camera cannot be opened whenever that changes.
    void watch(CameraSlot &slot);

    // The language key of a problem's plain words ("src_wrong_credentials").
    static QString problemKey(SourceProblem problem);

    // Adds `note` to the line that will tell why camera `n` is gone. When no such line is
    // due (the camera's reason was told already), or none comes within kLossNoteMs, or the
    // camera is back before its reason settled, `alone` is logged instead at `grade`.
    void addToLossLine(int n, const QString &note, const QString &alone, int grade);
    // Adds `note` to the line that tells camera `n`'s return when that line is being held
    // (it is, for kHoldReturnMs, after a loss that carried a note); else logs `alone`.
    void addToReturnLine(int n, const QString &note, const QString &alone, int grade);

    static constexpr int kLossNoteMs = 15000;  // a slow open may take this long to fail
    static constexpr int kHoldReturnMs = 300;  // what a return restarts is started by then

private:
    void logFfmpeg(const FfmpegLine &line);
    static constexpr int kSettleMs = 1000;  // a reason is told when it still holds after this

    struct Watch {
        const CaptureControl *control = nullptr;
        SourceProblem told = SourceProblem::None;  // the reason logged, until the camera opens
        QTimer settle;
        // Another layer's words for the loss line not told yet, and the line to log instead.
        QString lossNote, lossAlone;
        int lossGrade = 0;
        QTimer lossNoteDue;
        bool holdReturn = false;  // the loss carried a note: its return may carry one too
        QString heldReturn;       // the return line, waiting kHoldReturnMs for a note
        QTimer returnDue;
    };
    void problemChanged(int n, SourceProblem problem);
    void tellSettled(int n);
    void logLossNoteAlone(Watch &w);
    void logHeldReturn(Watch &w);
    static QString ffmpegKey(const QString &camera);

    const InterfaceTexts &texts_;
    EventSink &events_;
    RepeatCollapser repeats_;
    std::map<int, std::unique_ptr<Watch>> watches_;  // per camera number
    FfmpegMessages ffmpeg_;
};

}  // namespace vc
