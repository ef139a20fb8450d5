/*
 * Builds the video and audio codec lists once per process and answers name and count queries from
 * them. Each list is a function-local static filled by a lambda on first call, so every later call
 * returns the same vector. Indexes therefore stay fixed for the life of the process, and the name
 * lists follow the same order.
 */
#include "camera/capture/codec_list.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace vc {

namespace {

// Packs the characters little-endian, so for fourcc('X','V','I','D') 'X' lands in the lowest byte.
// The uint8_t cast keeps a char above 127 from sign-extending into the higher bytes.
constexpr unsigned fourcc(char a, char b, char c, char d) {
    return unsigned(uint8_t(a)) | unsigned(uint8_t(b)) << 8 | unsigned(uint8_t(c)) << 16 |
           unsigned(uint8_t(d)) << 24;
}

bool hasEncoder(const char *name) { return avcodec_find_encoder_by_name(name) != nullptr; }

}  // namespace

const std::vector<VideoCodecChoice> &videoCodecChoices() {
    static const std::vector<VideoCodecChoice> list = [] {
        std::vector<VideoCodecChoice> v;
        // XviD: FFmpeg's own MPEG-4 Part 2 encoder (a third cheaper than libxvidcore on the
        // same pictures), libxvidcore when that is missing; both stored with the FourCC XVID
        // so players pick their MPEG-4 decoder.
        const char *xvid = hasEncoder("mpeg4") ? "mpeg4" : "libxvid";
        v.push_back({QStringLiteral("XviD MPEG-4 Codec"), VideoCodecKind::Xvid, AV_CODEC_ID_MPEG4, xvid,
                     fourcc('X', 'V', 'I', 'D')});
        v.push_back({QStringLiteral("Motion JPEG"), VideoCodecKind::MotionJpeg, AV_CODEC_ID_MJPEG, "mjpeg",
                     fourcc('M', 'J', 'P', 'G')});
        // H.264 is added only when libx264 exists, so "Uncompressed" sits at index 3 with it and
        // at index 2 without it.
        if (hasEncoder("libx264"))
            v.push_back({QStringLiteral("H.264"), VideoCodecKind::H264, AV_CODEC_ID_H264, "libx264",
                         fourcc('H', '2', '6', '4')});
        v.push_back({QStringLiteral("Uncompressed"), VideoCodecKind::Uncompressed, AV_CODEC_ID_RAWVIDEO,
                     "rawvideo", fourcc('I', '4', '2', '0')});
        return v;
    }();
    return list;
}

const std::vector<AudioCodecChoice> &audioCodecChoices() {
    static const std::vector<AudioCodecChoice> list = [] {
        std::vector<AudioCodecChoice> v;
        v.push_back({QStringLiteral("PCM"), AudioCodecKind::Pcm, AV_CODEC_ID_PCM_S16LE, "pcm_s16le"});
        if (hasEncoder("libmp3lame"))
            v.push_back({QStringLiteral("MP3"), AudioCodecKind::Mp3, AV_CODEC_ID_MP3, "libmp3lame"});
        return v;
    }();
    return list;
}

QStringList videoCodecNames() {
    QStringList names;
    for (const auto &c : videoCodecChoices()) names << c.name;
    return names;
}

QStringList audioCodecNames() {
    QStringList names;
    for (const auto &c : audioCodecChoices()) names << c.name;
    return names;
}

int videoCodecCount() { return int(videoCodecChoices().size()); }
// QStringList::value gives an empty string for an out-of-range index; each call rebuilds the whole
// name list.
QString videoCodecName(int index) { return videoCodecNames().value(index); }
int audioCodecCount() { return int(audioCodecChoices().size()); }
QString audioCodecName(int index) { return audioCodecNames().value(index); }

}  // namespace vc
