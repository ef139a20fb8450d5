// Real camera footage from Debian's opencv-doc package, measured as a camera showing it
// would be (every picture; the default sensitivity unless said):
//  - vtest.avi: people walking across a square (768 x 576, 10 fps, 80 s): they fire.
//  - tree.avi: a tree moving in the wind in front of a window (320 x 240, 68 pictures in
//    30 s); a hand comes into view in its last 5 s. From M_SEN 46 on the wind alone does
//    not fire and the hand does.
//  - the square's first picture held still for 4 s with temporal sensor noise: no alarm.
// docs/MOTION.md gives the counts.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

#include "clip_levels.h"

namespace vc {
namespace {

using test::alarmsIn;
using test::fires;
using test::kDefaultSensitivity;
using test::levelsOf;

const QString kData = QStringLiteral("/usr/share/doc/opencv-doc/examples/data/");

QString footage(const char *name) {
    const QString path = kData + QLatin1String(name);
    return QFileInfo::exists(path) ? path : QString();
}

// The seconds of `levels` (at `fps`) whose polls fire, as "from-to" runs.
std::string firingSeconds(const std::vector<int> &levels, double fps) {
    std::string out;
    int runStart = -1;
    const int seconds = int(double(levels.size()) / fps);
    for (int s = 0; s <= seconds; ++s) {
        bool any = false;
        for (size_t i = size_t(s * fps); i < std::min(levels.size(), size_t((s + 1) * fps)); ++i)
            any = any || fires(levels[i], kDefaultSensitivity);
        if (any && runStart < 0) runStart = s;
        if ((!any || s == seconds) && runStart >= 0) {
            out += std::to_string(runStart) + "-" + std::to_string(s) + " ";
            runStart = -1;
        }
    }
    return out.empty() ? std::string("none") : out;
}

TEST(RealFootage, PeopleWalkingAcrossASquareFire) {
    const QString file = footage("vtest.avi");
    ASSERT_FALSE(file.isEmpty()) << "opencv-doc is not installed (scripts/packages.txt)";
    const std::vector<int> levels = levelsOf(file, 0, 1);
    ASSERT_GE(levels.size(), size_t(790));
    const int alarms = alarmsIn(levels, 10.0);
    const auto polls = std::count_if(levels.begin(), levels.end(), [](int l) { return fires(l, kDefaultSensitivity); });
    std::printf("vtest.avi: %d alarms, %ld of %zu pictures fire; firing seconds %s\n", alarms, long(polls),
                levels.size(), firingSeconds(levels, 10.0).c_str());
    EXPECT_GE(alarms, 1);
    // People are in view from the start to the end: most of the clip fires.
    EXPECT_GT(polls, long(levels.size()) / 2);
}

// The wind in this tree moves a fifth of the picture at times (the camera's exposure drifts
// as well): at the default sensitivity it fires (docs/MOTION.md has the levels and why the
// measure cannot tell it from a person). M_SEN 46 is the most sensitive setting where the
// wind stays quiet; the hand still fires there.
TEST(RealFootage, FromSensitivity46WindInATreeDoesNotFireAHandDoes) {
    const QString file = footage("tree.avi");
    ASSERT_FALSE(file.isEmpty()) << "opencv-doc is not installed (scripts/packages.txt)";
    // 68 pictures over 30 s, one every 0.4 s or so: the hand comes into view with the 56th
    // (24.5 s).
    const std::vector<int> levels = levelsOf(file, 0, 1);
    ASSERT_EQ(levels.size(), size_t(68));
    const size_t handFrom = 55;
    std::string all;
    for (int l : levels) all += std::to_string(l) + " ";
    std::printf("tree.avi levels: %s\n", all.c_str());
    constexpr int kLeastSensitive = 46;  // the wind's highest level is 23: 2 x 23 > 46 fails
    const auto windiest = std::max_element(levels.begin(), levels.begin() + long(handFrom));
    EXPECT_FALSE(fires(*windiest, kLeastSensitive))
        << "wind alone: level " << *windiest << " at picture " << (windiest - levels.begin());
    const auto hand = std::count_if(levels.begin() + long(handFrom), levels.end(),
                                    [](int l) { return fires(l, kLeastSensitive); });
    EXPECT_EQ(hand, long(levels.size() - handFrom)) << "the hand, in view for 13 pictures";
}

TEST(RealFootage, AStillSquareWithSensorNoiseDoesNotFire) {
    const QString file = footage("vtest.avi");
    ASSERT_FALSE(file.isEmpty()) << "opencv-doc is not installed (scripts/packages.txt)";
    QTemporaryDir dir;
    const QString clip = dir.filePath(QStringLiteral("still.avi"));
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), file, QStringLiteral("-vf"),
                  QStringLiteral("select=eq(n\\,0),loop=loop=99:size=1,fps=25,noise=alls=10:allf=t,format=yuvj420p"),
                  QStringLiteral("-frames:v"), QStringLiteral("100"), QStringLiteral("-c:v"), QStringLiteral("mjpeg"),
                  QStringLiteral("-q:v"), QStringLiteral("4"), clip});
    ASSERT_TRUE(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0);
    for (const int shift : {0, 1, 3}) {
        const std::vector<int> levels = levelsOf(clip, shift, 2);
        ASSERT_GE(levels.size(), size_t(100));
        EXPECT_EQ(*std::max_element(levels.begin(), levels.end()), 0) << "decoded at 1/" << (1 << shift);
    }
}

}  // namespace
}  // namespace vc
