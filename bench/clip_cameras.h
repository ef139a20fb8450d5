#pragma once
// Today's network cameras for the benches: a 1920 x 1080, 25 fps main stream (H.264 or
// H.265) and a 640 x 360, 10 fps H.264 sub-stream per camera, as clips made once with the
// ffmpeg program and served in a loop, unencoded, by bench/rtsp_clip_server.py.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <cstdio>

// Makes `file` with the ffmpeg program unless it is there: a moving test picture as an H.264
// or H.265 elementary stream (start codes, as a camera sends it), a key frame a second.
inline bool makeCameraClip(const QString &file, const QString &size, int fps) {
    if (QFile::exists(file)) return true;
    const bool h265 = file.endsWith(QLatin1String(".h265"));
    QStringList args{QStringLiteral("-nostdin"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                     QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                     QStringLiteral("testsrc2=size=%1:rate=%2").arg(size).arg(fps), QStringLiteral("-t"),
                     QStringLiteral("10"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p")};
    if (h265)
        args << QStringLiteral("-c:v") << QStringLiteral("libx265") << QStringLiteral("-preset")
             << QStringLiteral("ultrafast") << QStringLiteral("-x265-params")
             << QStringLiteral("keyint=%1:min-keyint=%1:bframes=0:log-level=error").arg(fps) << QStringLiteral("-f")
             << QStringLiteral("hevc");
    else
        args << QStringLiteral("-c:v") << QStringLiteral("libx264") << QStringLiteral("-preset")
             << QStringLiteral("veryfast") << QStringLiteral("-g") << QString::number(fps) << QStringLiteral("-bf")
             << QStringLiteral("0") << QStringLiteral("-f") << QStringLiteral("h264");
    args << QStringLiteral("-y") << file;
    std::printf("making %s with ffmpeg\n", qPrintable(file));
    std::fflush(stdout);
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), args);
    return ffmpeg.waitForFinished(900000) && ffmpeg.exitCode() == 0 && QFile::exists(file);
}

struct ClipCameras {
    QString mainClip, subClip;  // subClip empty: no sub-stream
    QProcess server;
    int port = 0;

    // Makes the clips in `dir` when missing and starts the server with `cameras` cameras on
    // `port`; false when either fails.
    bool start(const QString &dir, int cameras, bool h265, bool sub, int serverPort) {
        QDir().mkpath(dir);
        mainClip = dir + (h265 ? QStringLiteral("/main_1080p25.h265") : QStringLiteral("/main_1080p25.h264"));
        subClip = sub ? dir + QStringLiteral("/sub_360p10.h264") : QString();
        if (!makeCameraClip(mainClip, QStringLiteral("1920x1080"), 25)) return false;
        if (sub && !makeCameraClip(subClip, QStringLiteral("640x360"), 10)) return false;
        port = serverPort;
        server.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral(VIGILCORE_SOURCE_DIR "/bench/rtsp_clip_server.py"), QString::number(port),
                      QString::number(cameras), mainClip, QStringLiteral("25"), sub ? subClip : QStringLiteral("-"),
                      QStringLiteral("10")});
        return server.waitForReadyRead(20000) && server.readAllStandardOutput().contains("ready");
    }
    QString mainUrl(int i) const { return QStringLiteral("rtsp://127.0.0.1:%1/cam%2").arg(port).arg(i); }
    QString subUrl(int i) const {
        return subClip.isEmpty() ? QString() : QStringLiteral("rtsp://127.0.0.1:%1/sub%2").arg(port).arg(i);
    }
    void stop() {
        server.closeWriteChannel();
        if (!server.waitForFinished(5000)) server.kill();
    }
};
