#pragma once
// Helpers of the capture tests: a profile folder with a sources.lst and its device
// catalogue, ffprobe results and waiting on the event loop.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "camera/capture/capture_control.h"
#include "camera/capture/codec_list.h"
#include "camera/capture/device_catalogue.h"

namespace vc::test {

struct Probe {
    bool ok = false;
    QString videoCodec, videoTag, audioCodec;
    int width = 0, height = 0, sampleRate = 0;
    int framesRead = 0;    // decoded by ffprobe (-count_frames)
    int framesHeader = 0;  // as the file's header says (0 for a cut-off file)
    double frameRate = 0;  // as the file's header says
    double audioSeconds = 0;
    QString errors;
};

inline Probe probe(const QString &file) {
    QProcess p;
    p.start(QStringLiteral("ffprobe"),
            {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-count_frames"),
             QStringLiteral("-show_entries"),
             QStringLiteral("stream=codec_type,codec_name,codec_tag_string,width,height,nb_read_frames,"
                            "nb_frames,r_frame_rate,sample_rate,duration"),
             QStringLiteral("-of"), QStringLiteral("json"), file});
    Probe r;
    if (!p.waitForFinished(60000) || p.exitCode() != 0) return r;
    r.errors = QString::fromUtf8(p.readAllStandardError());
    const QJsonArray streams = QJsonDocument::fromJson(p.readAllStandardOutput()).object()[QStringLiteral("streams")].toArray();
    for (const auto &v : streams) {
        const QJsonObject s = v.toObject();
        if (s[QStringLiteral("codec_type")] == QLatin1String("video")) {
            r.videoCodec = s[QStringLiteral("codec_name")].toString();
            r.videoTag = s[QStringLiteral("codec_tag_string")].toString();
            r.width = s[QStringLiteral("width")].toInt();
            r.height = s[QStringLiteral("height")].toInt();
            r.framesRead = s[QStringLiteral("nb_read_frames")].toString().toInt();
            r.framesHeader = s[QStringLiteral("nb_frames")].toString().toInt();
            const QStringList rate = s[QStringLiteral("r_frame_rate")].toString().split(QLatin1Char('/'));
            if (rate.size() == 2 && rate[1].toDouble() > 0) r.frameRate = rate[0].toDouble() / rate[1].toDouble();
        } else if (s[QStringLiteral("codec_type")] == QLatin1String("audio")) {
            r.audioCodec = s[QStringLiteral("codec_name")].toString();
            r.sampleRate = s[QStringLiteral("sample_rate")].toString().toInt();
            r.audioSeconds = s[QStringLiteral("duration")].toString().toDouble();
        }
    }
    r.ok = !r.videoCodec.isEmpty();
    if (!r.audioCodec.isEmpty()) {
        // Sound length: the end of the last sound packet.
        QProcess a;
        a.start(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                                            QStringLiteral("a"), QStringLiteral("-show_entries"),
                                            QStringLiteral("packet=pts_time,duration_time"), QStringLiteral("-of"),
                                            QStringLiteral("csv=p=0"), file});
        a.waitForFinished(60000);
        const QStringList lines = QString::fromUtf8(a.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        if (!lines.isEmpty()) {
            const QStringList last = lines.last().split(QLatin1Char(','));
            if (last.size() >= 2) r.audioSeconds = last[0].toDouble() + last[1].toDouble();
        }
    }
    return r;
}

// A profile folder whose sources.lst holds the given lines.
class ProfileFolder {
public:
    explicit ProfileFolder(const QStringList &lines) {
        QFile f(dir.filePath(QStringLiteral("sources.lst")));
        f.open(QIODevice::WriteOnly);
        f.write(lines.join(QLatin1Char('\n')).toUtf8());
    }
    QString path() const { return dir.path(); }
    QString file(const QString &name) const { return dir.filePath(name); }
    // The folder's device catalogue, scanned on first use.
    const DeviceCatalogue &devices() {
        if (!devices_) {
            devices_ = std::make_unique<DeviceCatalogue>(path());
            devices_->refreshNow();
        }
        return *devices_;
    }
    QTemporaryDir dir;

private:
    std::unique_ptr<DeviceCatalogue> devices_;
};

// One camera "V3" on a profile folder whose sources.lst names `url`, chosen and ready to
// connect.
struct SingleCamera {
    explicit SingleCamera(const QString &url)
        : profile({QStringLiteral("Cam=") + url}), control(QStringLiteral("V3"), profile.devices()) {
        control.choices.videoDeviceIndex = 0;
    }
    ProfileFolder profile;
    CaptureControl control;
};

inline bool waitFor(const std::function<bool()> &condition, int timeoutMs) {
    return QTest::qWaitFor(condition, timeoutMs);
}

// The index of the video device named `name`.
inline int videoIndex(const DeviceCatalogue &devices, const QString &name) {
    for (int i = 0; i < devices.videoDeviceCount(); ++i)
        if (devices.videoDeviceName(i) == name) return i;
    return -1;
}

inline int codecIndex(const QString &name) { return videoCodecNames().indexOf(name); }

}  // namespace vc::test
