#pragma once
// Recordings as the station's own capture writes them, made once per test program: an
// H.264 camera (a clip with a key frame every second) recorded with the "H.264" codec
// (its packets copied), and the same camera recorded as Motion JPEG and as XviD. And what
// libavformat reads back from a file: its video packets with their times.
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <map>
#include <vector>

#include "camera/capture_test_support.h"
#include "camera/capture/av_handles.h"

namespace vc::test {

inline constexpr int kClipRate = 25;
inline constexpr double kClipKeyFrameSeconds = 1.0;

// The recording made with the codec named `codecName` ("H.264", "Motion JPEG", "XviD MPEG-4
// Codec"), about `seconds` long; empty when this machine has no such encoder.
inline QString stationRecording(const QString &codecName, int seconds = 4) {
    static QTemporaryDir dir;
    static std::map<QString, QString> made;
    const auto found = made.find(codecName);
    if (found != made.end()) return found->second;
    QString &file = made[codecName];
    const int codec = codecIndex(codecName);
    if (codec < 0) return file;
    const QString clip = dir.filePath(QStringLiteral("camera.avi"));
    if (!QFile::exists(clip))
        QProcess::execute(QStringLiteral("ffmpeg"),
                          {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
                           QStringLiteral("lavfi"), QStringLiteral("-i"),
                           QStringLiteral("testsrc2=s=320x240:r=%1:d=30").arg(kClipRate), QStringLiteral("-c:v"),
                           QStringLiteral("libx264"), QStringLiteral("-g"),
                           QString::number(int(kClipRate * kClipKeyFrameSeconds)), QStringLiteral("-bf"),
                           QStringLiteral("0"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), clip});
    SingleCamera cam(clip);
    cam.control.choices.videoCodecIndex = codec;
    cam.control.setConnected(true);
    if (!waitFor([&] { return cam.control.captureStats().framesDecoded > 5; }, 10000)) return file;
    const QString target = dir.filePath(QString::number(made.size()) + QStringLiteral(".avi"));
    cam.control.setCapFilename(target);
    if (!cam.control.startCapture()) return file;
    QTest::qWait(seconds * 1000);
    cam.control.stopCapture();
    QTest::qWait(200);
    cam.control.setConnected(false);
    QTest::qWait(300);
    file = target;
    return file;
}

struct ReadPacket {
    QByteArray data;
    double seconds = 0;  // from the stream's start
    bool key = false;
};

struct ReadMedia {
    bool ok = false;
    QString codec;
    int width = 0, height = 0;
    std::vector<ReadPacket> packets;
    double duration = 0;  // the end of the last packet
};

// The video packets of `file` as libavformat reads them.
inline ReadMedia readMedia(const QString &file) {
    ReadMedia m;
    AVFormatContext *raw = nullptr;
    if (avformat_open_input(&raw, file.toUtf8().constData(), nullptr, nullptr) < 0) return m;
    InputContextPtr in(raw);
    if (avformat_find_stream_info(raw, nullptr) < 0) return m;
    const int index = av_find_best_stream(raw, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (index < 0) return m;
    const AVStream *s = raw->streams[index];
    m.codec = QString::fromLatin1(avcodec_get_name(s->codecpar->codec_id));
    m.width = s->codecpar->width;
    m.height = s->codecpar->height;
    const int64_t origin = s->start_time == AV_NOPTS_VALUE ? 0 : s->start_time;
    PacketPtr p = makePacket();
    while (av_read_frame(raw, p.get()) >= 0) {
        if (p->stream_index == index && p->size > 0) {
            const int64_t ts = p->pts != AV_NOPTS_VALUE ? p->pts : p->dts;
            ReadPacket r;
            r.data = QByteArray(reinterpret_cast<const char *>(p->data), p->size);
            r.seconds = double(ts - origin) * av_q2d(s->time_base);
            r.key = p->flags & AV_PKT_FLAG_KEY;
            const double end = r.seconds + (p->duration > 0 ? double(p->duration) * av_q2d(s->time_base) : 0);
            m.duration = std::max(m.duration, end);
            m.packets.push_back(r);
        }
        av_packet_unref(p.get());
    }
    m.ok = true;
    return m;
}

// The picture slices of an H.264 packet (NAL types 1 and 5), whether it is in start codes
// (as AVI keeps it) or length-prefixed (as MP4 keeps it): equal slices mean equal pictures
// that were not encoded again.
inline std::vector<QByteArray> h264Slices(const QByteArray &packet) {
    std::vector<QByteArray> nals;
    const auto *d = reinterpret_cast<const uint8_t *>(packet.constData());
    const int n = int(packet.size());
    const bool startCodes = n >= 4 && d[0] == 0 && d[1] == 0 && (d[2] == 1 || (d[2] == 0 && d[3] == 1));
    if (startCodes) {
        std::vector<std::pair<int, int>> starts;  // (start code position, payload position)
        for (int i = 0; i + 2 < n; ++i)
            if (d[i] == 0 && d[i + 1] == 0 && d[i + 2] == 1) {
                starts.push_back({i > 0 && d[i - 1] == 0 ? i - 1 : i, i + 3});
                i += 2;
            }
        for (size_t k = 0; k < starts.size(); ++k) {
            const int end = k + 1 < starts.size() ? starts[k + 1].first : n;
            nals.push_back(packet.mid(starts[k].second, end - starts[k].second));
        }
    } else {
        for (int i = 0; i + 4 <= n;) {
            const int len = int(uint32_t(d[i]) << 24 | uint32_t(d[i + 1]) << 16 | uint32_t(d[i + 2]) << 8 | d[i + 3]);
            if (len <= 0 || i + 4 + len > n) break;
            nals.push_back(packet.mid(i + 4, len));
            i += 4 + len;
        }
    }
    std::vector<QByteArray> slices;
    for (const QByteArray &nal : nals) {
        if (nal.isEmpty()) continue;
        const int type = uint8_t(nal[0]) & 0x1f;
        if (type == 1 || type == 5) slices.push_back(nal);
    }
    return slices;
}

}  // namespace vc::test
