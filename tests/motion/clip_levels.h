#pragma once
// A clip file measured as the capture worker measures a camera: its pictures decoded (JPEG
// reduced as the worker reduces it) and passed through the motion detector, and the alarms
// the 100 ms poll would raise from the levels.
#include <algorithm>
#include <vector>

#include <QString>

#include "camera/capture/frame_decoder.h"
#include "camera/motion/motion_detector.h"
#include "synthetic_scene.h"

namespace vc::test {

constexpr int kDefaultSensitivity = 12;

// The clip's motion levels, frame by frame, decoded reduced by 2^shift with the cell size
// the capture worker gives the detector for that reduction, every `step`th picture measured
// and the level held between (the worker measures every other picture of a 25 fps camera);
// `passes` plays it again from the start, as a looping file source does.
inline std::vector<int> levelsOf(const QString &file, int shift, int step, int passes = 1) {
    std::vector<int> levels;
    AVFormatContext *raw = nullptr;
    if (avformat_open_input(&raw, file.toUtf8().constData(), nullptr, nullptr) < 0) return levels;
    InputContextPtr input(raw);
    if (avformat_find_stream_info(input.get(), nullptr) < 0) return levels;
    const int video = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (video < 0) return levels;
    const AVCodecParameters *par = input->streams[video]->codecpar;
    FrameDecoder decoder;
    if (!decoder.open(par, shift)) return levels;
    MotionDetector detector;
    detector.setCellSize(shift > 0 ? std::max(1, motionCellSize(par->width) >> shift) : 0);
    PacketPtr packet = makePacket();
    FramePtr frame = makeFrame();
    int level = 0;
    for (int pass = 0; pass < passes; ++pass) {
        av_seek_frame(input.get(), 0, 0, AVSEEK_FLAG_BACKWARD);
        for (int n = 0; av_read_frame(input.get(), packet.get()) >= 0;) {
            if (packet->stream_index == video) {
                if (n % step == 0 && decoder.decode(packet.get(), frame.get()))
                    level = detector.process(frame->data[0], frame->width, frame->height, frame->linesize[0]);
                levels.push_back(level);
                ++n;
            }
            av_packet_unref(packet.get());
        }
    }
    return levels;
}

// Alarms the poll would raise over the levels: it reads the level every 100 ms, and each
// run of firing polls is one alarm.
inline int alarmsIn(const std::vector<int> &levels, double fps, int sensitivity = kDefaultSensitivity) {
    int alarms = 0;
    bool firing = false;
    for (double t = 0; size_t(t * fps) < levels.size(); t += 0.1) {
        const bool now = fires(levels[size_t(t * fps)], sensitivity);
        alarms += now && !firing;
        firing = now;
    }
    return alarms;
}

}  // namespace vc::test
