#pragma once
// Fixtures of the event browser's tests: a program folder with Log.db written by the
// station's own EventLog at chosen moments, stills, and short MJPEG recordings (AVI or MP4) whose frame n
// is a flat grey of level 20 + 10 n (so a test can tell which frame it sees).
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <QColor>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QString>

#include "camera/capture/recording_writer.h"
#include "eventlog/event_log.h"
#include "platform/clock.h"

#include <ostream>

// Readable QStrings in GoogleTest's failure messages.
inline void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }

namespace vc::testing {

// Writes `frames` frames of 160x120 at `fps` into a recording file as the station writes it
// (its RecordingWriter: AVI, or fragmented MP4 for a ".mp4" name); false on any failure.
inline bool writeClip(const QString &path, int frames, int fps = 25) {
    const AVCodec *codec = avcodec_find_encoder(AV_CODEC_ID_MJPEG);
    AVCodecContext *enc = avcodec_alloc_context3(codec);
    enc->width = 160;
    enc->height = 120;
    enc->pix_fmt = AV_PIX_FMT_YUVJ420P;
    enc->time_base = AVRational{1, fps};
    enc->framerate = AVRational{fps, 1};
    AVCodecParameters *par = avcodec_parameters_alloc();
    bool ok = avcodec_open2(enc, codec, nullptr) >= 0 && avcodec_parameters_from_context(par, enc) >= 0;
    RecordingWriter writer;
    ok = ok && writer.open(path, containerOfFile(path), par, enc->time_base, nullptr, AVRational{1, 16000}, nullptr);
    avcodec_parameters_free(&par);
    AVFrame *frame = av_frame_alloc();
    frame->format = enc->pix_fmt;
    frame->width = enc->width;
    frame->height = enc->height;
    ok = ok && av_frame_get_buffer(frame, 0) >= 0;
    AVPacket *packet = av_packet_alloc();
    auto drain = [&] {
        while (avcodec_receive_packet(enc, packet) == 0) {
            packet->duration = 1;
            ok = ok && writer.writeVideo(packet) == WriteStatus::Ok;
            av_packet_unref(packet);
        }
    };
    for (int n = 0; ok && n < frames; ++n) {
        av_frame_make_writable(frame);
        const int level = std::min(255, 20 + 10 * n);
        for (int y = 0; y < frame->height; ++y) memset(frame->data[0] + y * frame->linesize[0], level, frame->width);
        for (int p = 1; p <= 2; ++p)
            for (int y = 0; y < frame->height / 2; ++y) memset(frame->data[p] + y * frame->linesize[p], 128, frame->width / 2);
        frame->pts = n;
        ok = avcodec_send_frame(enc, frame) >= 0;
        drain();
    }
    avcodec_send_frame(enc, nullptr);
    drain();
    ok = writer.close() && ok;
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&enc);
    return ok;
}

// The grey level of a picture's centre.
inline int centreGrey(const QImage &image) { return qGray(image.pixel(image.width() / 2, image.height() / 2)); }

inline bool writeStill(const QString &path, QColor colour = QColor(200, 80, 40)) {
    QImage image(320, 240, QImage::Format_RGB32);
    image.fill(colour);
    return image.save(path, "JPG");
}

// Writes rows through the station's EventLog at chosen local times.
class StationWriter {
public:
    explicit StationWriter(const QString &database) { log_.open(database); }
    ~StationWriter() { Clock::setForTesting({}); }
    void at(const QDateTime &t) {
        Clock::setForTesting([t] { return t; });
    }
    EventLog &log() { return log_; }

private:
    EventLog log_;
};

}  // namespace vc::testing
