#include "camera/source_messages.h"

#include "camera/camera_slot.h"
#include "core/event_sink.h"
#include "settings/interface_texts.h"

namespace vc {

SourceMessages::SourceMessages(const InterfaceTexts &texts, EventSink &events, QObject *parent)
    : QObject(parent), texts_(texts), events_(events) {
    connect(&ffmpeg_, &FfmpegMessages::line, this, &SourceMessages::logFfmpeg);
}

void SourceMessages::watch(CameraSlot &slot) {
    const int n = slot.n;
    connect(&slot.V, &CaptureControl::sourceProblemChanged, this,
            [this, n](SourceProblem problem, const QString &detail) { logProblem(n, problem, detail); });
}

QString SourceMessages::problemKey(SourceProblem problem) {
    switch (problem) {
    case SourceProblem::None: break;
    case SourceProblem::WrongCredentials: return QStringLiteral("src_wrong_credentials");
    case SourceProblem::HostUnreachable: return QStringLiteral("src_host_unreachable");
    case SourceProblem::NoAnswer: return QStringLiteral("src_no_answer");
    case SourceProblem::NotFound: return QStringLiteral("src_not_found");
    case SourceProblem::NoVideoStream: return QStringLiteral("src_no_video");
    case SourceProblem::DeviceBusy: return QStringLiteral("src_device_busy");
    case SourceProblem::FormatNotSupported: return QStringLiteral("src_format");
    case SourceProblem::NoPermission: return QStringLiteral("src_no_permission");
    case SourceProblem::Other: return QStringLiteral("src_other");
    }
    return QString();
}

void SourceMessages::logFfmpeg(const FfmpegLine &line) {
    // "V3" names camera 3; the setup page's preview and other threads have no number.
    bool isCamera = false;
    const int n = line.camera.startsWith(QLatin1Char('V')) ? line.camera.mid(1).toInt(&isCamera) : 0;
    const QString prefix = isCamera ? texts_.msg(QStringLiteral("log_ffmpeg_cam")) + QString::number(n) + QStringLiteral(": ")
                                    : texts_.msg(QStringLiteral("log_ffmpeg"));
    const QString text = line.limitReached ? texts_.msg(QStringLiteral("log_ffmpeg_limit")) : line.text;
    events_.Log(prefix + text, grade::Trace);
}

void SourceMessages::logProblem(int n, SourceProblem problem, const QString &detail) {
    if (problem == SourceProblem::None) return;
    QString text = texts_.msg(QStringLiteral("log_src_problem")) + QString::number(n) + QStringLiteral(": ") +
                   texts_.msg(problemKey(problem));
    if (!detail.isEmpty()) text += QStringLiteral(" (") + detail + u')';
    events_.Log(text, grade::Minor);
}

}  // namespace vc
