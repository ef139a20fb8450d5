#pragma once
// FFmpeg's own messages (warnings and errors: a refused connection, a 401 from the camera, a
// damaged picture) for the station's log, each with the camera whose thread produced it.
//
// FFmpeg calls its log callback on whatever thread runs it: capture threads ("cam03:capture"
// and the decoder threads they start, which inherit the name), the main thread. The callback
// does little there: it completes the line and, while the camera's allowance of
// kLinesPerMinute lines a minute lasts, posts it to the receiver's thread. The first line past
// the allowance becomes one notice that further lines are left out; the next minute starts a
// new allowance. Credentials of URLs are removed on the receiver's thread, before the line is
// handed on.
//
// Receivers stack: the newest one gets the lines, and when it goes the one before takes over.
// Without a receiver the lines are dropped (tests, tools, a station not yet built).
#include <QMetaType>
#include <QObject>
#include <QString>

namespace vc {

struct FfmpegLine {
    QString camera;             // the control's name ("V3", "Preview"); empty for other threads
    QString text;               // FFmpeg's words without credentials; empty on the notice
    bool limitReached = false;  // the notice: further lines of the camera are left out for now
};

class FfmpegMessages : public QObject {
    Q_OBJECT
public:
    // Enough for every try of a camera that stays away (about 40 a minute) to be counted by
    // the log's collapsing of repeats; a stream that floods is still cut off.
    static constexpr int kLinesPerMinute = 120;

    explicit FfmpegMessages(QObject *parent = nullptr);  // becomes the receiver
    ~FfmpegMessages() override;

    // Routes FFmpeg's log into this hook (once per process; later calls do nothing). Messages
    // less severe than warnings are dropped.
    static void install();

signals:
    void line(const vc::FfmpegLine &line);
};

}  // namespace vc

Q_DECLARE_METATYPE(vc::FfmpegLine)
