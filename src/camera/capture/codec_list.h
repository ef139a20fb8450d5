#pragma once
// The recording codecs a user can choose, by stable name, and the FFmpeg encoder behind
// each. A codec whose encoder is missing from this FFmpeg is left out of the list.
#include <QString>
#include <QStringList>
#include <vector>

extern "C" {
#include <libavcodec/codec_id.h>
}

namespace vc {

enum class VideoCodecKind { Xvid, MotionJpeg, H264, Uncompressed };
enum class AudioCodecKind { Pcm, Mp3 };

struct VideoCodecChoice {
    QString name;          // "XviD MPEG-4 Codec", ...
    VideoCodecKind kind = VideoCodecKind::Xvid;
    AVCodecID codecId = AV_CODEC_ID_NONE;
    const char *encoder = nullptr;  // FFmpeg encoder name
    unsigned fourcc = 0;            // AVI FourCC
};

struct AudioCodecChoice {
    QString name;  // "PCM", "MP3"
    AudioCodecKind kind = AudioCodecKind::Pcm;
    AVCodecID codecId = AV_CODEC_ID_NONE;
    const char *encoder = nullptr;
};

// The lists in their fixed order, without the codecs this FFmpeg cannot encode.
const std::vector<VideoCodecChoice> &videoCodecChoices();
const std::vector<AudioCodecChoice> &audioCodecChoices();

// The names alone; positions are the codec indexes (CaptureChoices). Video: "XviD MPEG-4
// Codec", "Motion JPEG", "H.264" (when an encoder is present), "Uncompressed". Audio: "PCM",
// "MP3" (when an encoder is present).
QStringList videoCodecNames();
QStringList audioCodecNames();
int videoCodecCount();
QString videoCodecName(int index);  // empty when out of range
int audioCodecCount();
QString audioCodecName(int index);

}  // namespace vc
