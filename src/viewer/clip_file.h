#pragma once
// One recording opened for playback: its video stream decoded frame by frame into RGB
// pictures, with seeking. Plain and synchronous: the clip decoder's thread drives it.
#include <QImage>
#include <QString>

struct AVFormatContext;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

namespace vc {

struct ClipFrame {
    QImage image;
    qint64 ms = 0;  // presentation time from the clip's start
};

class ClipFile {
public:
    ClipFile() = default;
    ~ClipFile();
    ClipFile(const ClipFile &) = delete;
    ClipFile &operator=(const ClipFile &) = delete;

    // False (with `error` set) when the file is missing or holds no decodable video.
    bool open(const QString &file, QString *error = nullptr);
    void close();
    bool isOpen() const { return codec_ != nullptr; }

    qint64 durationMs() const { return durationMs_; }
    // The time one frame stands for; 40 ms when the file does not say.
    qint64 frameMs() const { return frameMs_; }
    QSize size() const;

    // The next frame in order; false at the end of the clip (or on a read error).
    bool next(ClipFrame *frame);
    // The first frame at or after `ms` (the last one when `ms` lies past the end).
    bool seek(qint64 ms, ClipFrame *frame);

private:
    bool decodeOne(ClipFrame *frame);
    QImage toImage(const AVFrame *frame);

    AVFormatContext *format_ = nullptr;
    AVCodecContext *codec_ = nullptr;
    AVFrame *decoded_ = nullptr;
    AVPacket *packet_ = nullptr;
    SwsContext *scaler_ = nullptr;
    int stream_ = -1;
    qint64 durationMs_ = 0;
    qint64 frameMs_ = 40;
    qint64 startPts_ = 0;
    double timeBase_ = 0;  // seconds per pts unit
    bool draining_ = false;
};

}  // namespace vc
