// Lights switched on and off in front of a camera: short Motion JPEG clips made with
// FFmpeg's lavfi filters (a textured still with a bright area, sensor noise, brightness
// steps through eq, a person-sized block moving through overlay), decoded as the capture
// worker decodes them and measured by the motion detector at each reduction the worker
// uses. No switch may fire at the default sensitivity; a person crossing during or right
// after one must.
#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <optional>

#include "camera/capture/frame_decoder.h"
#include "camera/motion/motion_detector.h"
#include "synthetic_scene.h"

namespace vc {
namespace {

using test::fires;

constexpr int kDefaultSensitivity = 12;
constexpr double kFps = 25.0;
constexpr double kSwitchOn = 1.0, kSwitchBack = 2.0;  // seconds into each clip

bool runFfmpeg(const QStringList &args) {
    QProcess p;
    p.start(QStringLiteral("ffmpeg"), QStringList{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y")} + args);
    return p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The scene: a texture of stripes and grain between about 40 and 200 and a window at about
// 220 whose texture clips at white when the light rises.
bool makeStill(const QString &png) {
    return runFfmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                      QStringLiteral("color=c=gray:s=640x480:d=1,format=gray,"
                                     "geq=lum='clip(110+45*sin(X/11)*cos(Y/13)+25*sin((X+2*Y)/5)+50*(random(1)-0.5)"
                                     "+if(between(X\\,420\\,600)*between(Y\\,40\\,200)\\,110\\,0)\\,0\\,255)',"
                                     "gblur=sigma=0.8"),
                      QStringLiteral("-frames:v"), QStringLiteral("1"), png});
}

// Three seconds at 25 fps: the still with noise, the light following `eq` (eq filter
// options, evaluated per frame), and, when `blockFrom` is set, a dark 60 x 160 block
// entering from the left at that second and crossing at 320 pixels a second.
bool makeClip(const QString &still, const QString &eq, std::optional<double> blockFrom, const QString &out) {
    QStringList args{QStringLiteral("-loop"), QStringLiteral("1"), QStringLiteral("-framerate"), QStringLiteral("25"),
                     QStringLiteral("-t"), QStringLiteral("3"), QStringLiteral("-i"), still};
    QString graph = QStringLiteral("[0]format=gray,noise=alls=10:allf=t,eq=%1:eval=frame").arg(eq);
    if (blockFrom) {
        args << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
             << QStringLiteral("color=c=0x141414:s=60x160:r=25");
        graph += QStringLiteral("[bg];[bg][1]overlay=x='(t-%1)*320-60':y=160:eval=frame:shortest=1").arg(*blockFrom);
    }
    graph += QStringLiteral(",format=yuvj422p");
    args << QStringLiteral("-filter_complex") << graph << QStringLiteral("-c:v") << QStringLiteral("mjpeg")
         << QStringLiteral("-q:v") << QStringLiteral("4") << out;
    return runFfmpeg(args);
}

// The clip's motion levels, frame by frame, decoded reduced by 2^shift with the cell size
// the capture worker gives the detector for that reduction, every `step`th picture measured
// and the level held between (the worker measures every other picture of a 25 fps camera);
// `passes` plays it again from the start, as a looping file source does.
std::vector<int> levelsOf(const QString &file, int shift, int step, int passes = 1) {
    std::vector<int> levels;
    AVFormatContext *raw = nullptr;
    if (avformat_open_input(&raw, file.toUtf8().constData(), nullptr, nullptr) < 0) return levels;
    InputContextPtr input(raw);
    if (avformat_find_stream_info(input.get(), nullptr) < 0) return levels;
    const AVCodecParameters *par = input->streams[0]->codecpar;
    FrameDecoder decoder;
    if (!decoder.open(par, shift)) return levels;
    MotionDetector detector;
    detector.setCellSize(shift > 0 ? std::max(1, motionCellSize(par->width) >> shift) : 0);
    PacketPtr packet = makePacket();
    FramePtr frame = makeFrame();
    int level = 0;
    for (int pass = 0; pass < passes; ++pass) {
        av_seek_frame(input.get(), 0, 0, AVSEEK_FLAG_BACKWARD);
        for (int n = 0; av_read_frame(input.get(), packet.get()) >= 0; ++n) {
            if (n % step == 0 && decoder.decode(packet.get(), frame.get()))
                level = detector.process(frame->data[0], frame->width, frame->height, frame->linesize[0]);
            levels.push_back(level);
            av_packet_unref(packet.get());
        }
    }
    return levels;
}

class LightSwitchClips : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new QTemporaryDir;
        still_ = dir_->filePath(QStringLiteral("still.png"));
        ready_ = makeStill(still_);
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    static QString clip(const QString &name, const QString &eq, std::optional<double> blockFrom = {}) {
        const QString out = dir_->filePath(name + QStringLiteral(".avi"));
        return makeClip(still_, eq, blockFrom, out) ? out : QString();
    }
    static inline QTemporaryDir *dir_ = nullptr;
    static inline QString still_;
    static inline bool ready_ = false;
};

// The reductions the worker decodes a 640 x 480 JPEG camera at: full size (overlay or
// re-encoding), half (a tile watches), an eighth (nobody watches).
constexpr int kShifts[] = {0, 1, 3};
// Every picture measured (a camera of 15 fps or less) or every other one (25 fps).
constexpr int kSteps[] = {1, 2};

TEST_F(LightSwitchClips, SwitchesAndExposureJumpsRaiseNoAlarm) {
    ASSERT_TRUE(ready_);
    const QString step = QStringLiteral("'if(between(t,%1,%2),%3,0)'").arg(kSwitchOn).arg(kSwitchBack);
    struct Case {
        const char *name;
        QString eq;
        int passes;
    };
    const Case cases[] = {
        {"still scene, noise and JPEG only", QStringLiteral("brightness=0"), 1},
        {"light on, a quarter of the range, and off", QStringLiteral("brightness=") + step.arg(0.25), 1},
        {"light off, a quarter of the range, and on", QStringLiteral("brightness=") + step.arg(-0.25), 1},
        {"light on with the window clipping at white", QStringLiteral("brightness=") + step.arg(0.35), 1},
        {"exposure settling over 0.3 s", QStringLiteral("brightness='0.25*clip((t-1)/0.3,0,1)-0.25*clip((t-2)/0.3,0,1)'"), 1},
        {"exposure and contrast jump",
         QStringLiteral("contrast='if(between(t,1,2),1.4,1)':brightness='if(between(t,1,2),0.1,0)'"), 1},
        {"gamma jump", QStringLiteral("gamma='if(between(t,1,2),1.8,1)'"), 1},
        {"looping file: slow rise, then back at the loop", QStringLiteral("brightness='0.2*t/3'"), 2},
    };
    for (const Case &c : cases) {
        const QString file = clip(QString::fromLatin1(c.name).replace(QLatin1Char(' '), QLatin1Char('_')).left(20), c.eq);
        ASSERT_FALSE(file.isEmpty()) << c.name;
        for (const int shift : kShifts) {
            for (const int step : kSteps) {
                const std::vector<int> levels = levelsOf(file, shift, step, c.passes);
                ASSERT_GE(levels.size(), size_t(70 * c.passes)) << c.name;
                const auto worst = std::max_element(levels.begin(), levels.end());
                EXPECT_FALSE(fires(*worst, kDefaultSensitivity))
                    << c.name << ", decoded at 1/" << (1 << shift) << ", every " << step << " pictures: level "
                    << *worst << " at frame " << (worst - levels.begin());
            }
        }
    }
}

TEST_F(LightSwitchClips, PersonCrossingDuringOrRightAfterASwitchFires) {
    ASSERT_TRUE(ready_);
    const QString step = QStringLiteral("'if(between(t,%1,%2),%3,0)'").arg(kSwitchOn).arg(kSwitchBack);
    struct Case {
        const char *name;
        QString eq;
        double blockFrom;
        double switchAt;  // the switch this crossing goes with
    };
    const Case cases[] = {
        {"entering as the light goes on", QStringLiteral("brightness=") + step.arg(0.25), 0.9, kSwitchOn},
        {"entering right after the light went on", QStringLiteral("brightness=") + step.arg(0.25), 1.2, kSwitchOn},
        {"entering as the light goes off", QStringLiteral("brightness=") + step.arg(-0.25), 1.95, kSwitchBack},
    };
    for (const Case &c : cases) {
        const QString file = clip(QStringLiteral("cross%1").arg(int(c.blockFrom * 100)), c.eq, c.blockFrom);
        ASSERT_FALSE(file.isEmpty()) << c.name;
        for (const int shift : kShifts) {
            for (const int step : kSteps) {
                const std::vector<int> levels = levelsOf(file, shift, step);
                ASSERT_GE(levels.size(), size_t(70)) << c.name;
                // From the switch, or from when the whole block is in view if that is later,
                // to half a second on: the alarm's poll (every 0.1 s) must see motion, so most
                // of these frames fire.
                const double inView = c.blockFrom + 60.0 / 320.0;
                const size_t from = size_t(std::max(c.switchAt, inView) * kFps + 0.5);
                const size_t to = std::min(levels.size(), from + size_t(kFps / 2));
                const auto firing = std::count_if(levels.begin() + from, levels.begin() + to,
                                                  [](int l) { return fires(l, kDefaultSensitivity); });
                EXPECT_GE(firing, long(to - from) / 2)
                    << c.name << ", decoded at 1/" << (1 << shift) << ", every " << step << " pictures";
            }
        }
    }
}

}  // namespace
}  // namespace vc
