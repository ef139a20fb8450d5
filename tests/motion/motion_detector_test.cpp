// The motion detector over sequences of synthetic frames: what must stay quiet, what must
// fire at which sensitivity, masks, and changes of light.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <functional>

#include "camera/motion/motion_detector.h"
#include "synthetic_scene.h"

namespace vc {
namespace {

using test::Block;
using test::fires;
using test::SyntheticScene;

constexpr int kWarmUp = 40;  // still frames that teach the reference and the noise level

int feed(MotionDetector &detector, const SyntheticScene &scene, const std::vector<uint8_t> &frame) {
    return detector.process(frame.data(), scene.width(), scene.height(), scene.width());
}

void warmUp(MotionDetector &detector, const SyntheticScene &scene) {
    for (int i = 0; i < kWarmUp; ++i) feed(detector, scene, scene.frame(i));
}

// A block moving right by `step` pixels a frame from x = 0; returns each frame's level.
std::vector<int> levelsOfMovingBlock(MotionDetector &detector, const SyntheticScene &scene, Block block, int step,
                                     int frames) {
    std::vector<int> levels;
    for (int f = 0; f < frames; ++f) {
        Block b = block;
        b.left = block.left + f * step;
        levels.push_back(feed(detector, scene, scene.frame(kWarmUp + f, {b})));
    }
    return levels;
}

// Sequences that must measure 0 on every frame after the first.
TEST(MotionDetector, QuietSequencesStayAtZero) {
    struct Case {
        const char *name;
        float noise;
        std::function<std::vector<uint8_t>(const SyntheticScene &, int)> frame;
    };
    auto jpegRoundTrip = [](const SyntheticScene &s, int i) {
        std::vector<uint8_t> raw = s.frame(i);
        QImage img(raw.data(), s.width(), s.height(), s.width(), QImage::Format_Grayscale8);
        QByteArray jpeg;
        QBuffer buf(&jpeg);
        buf.open(QIODevice::WriteOnly);
        img.save(&buf, "JPEG", 30);
        QImage back = QImage::fromData(jpeg, "JPEG").convertToFormat(QImage::Format_Grayscale8);
        std::vector<uint8_t> out(raw.size());
        for (int y = 0; y < s.height(); ++y) std::copy_n(back.constScanLine(y), s.width(), out.data() + size_t(y) * s.width());
        return out;
    };
    const Case cases[] = {
        {"still scene, light noise", 3.0f, [](const SyntheticScene &s, int i) { return s.frame(i); }},
        {"still scene, heavy noise", 12.0f, [](const SyntheticScene &s, int i) { return s.frame(i); }},
        {"JPEG artefacts at quality 30", 4.0f, jpegRoundTrip},
        {"light fading up by 30 % over 10 s", 3.0f,
         [](const SyntheticScene &s, int i) { return s.frame(i, {}, 1.0f + 0.3f * std::min(i, 250) / 250.0f); }},
        {"dusk: 40 levels darker over 10 s", 3.0f,
         [](const SyntheticScene &s, int i) { return s.frame(i, {}, 1.0f, -40.0f * std::min(i, 250) / 250.0f); }},
        {"speckles: one 4x4 spot flickering", 3.0f,
         [](const SyntheticScene &s, int i) {
             return i % 2 ? s.frame(i, {Block{100, 60, 4, 4}}) : s.frame(i);
         }},
    };
    for (const Case &c : cases) {
        SyntheticScene scene(320, 240, c.noise);
        MotionDetector detector;
        int worst = 0;
        for (int i = 0; i < 300; ++i) worst = std::max(worst, feed(detector, scene, c.frame(scene, i)));
        EXPECT_EQ(worst, 0) << c.name;
    }
}

// Blocks on the cell grid, moving one cell a frame: the level is the scale's value for the
// share of cells they cover.
TEST(MotionDetector, AlignedBlocksGiveTheScaleLevelOfTheirArea) {
    struct Case {
        Block block;
        int cells;  // of 40 x 30
    };
    const Case cases[] = {{{0, 40, 16, 16}, 4}, {{0, 16, 40, 80}, 50}, {{0, 0, 160, 80}, 200}, {{0, 40, 96, 160}, 240}};
    for (const Case &c : cases) {
        SyntheticScene scene(320, 240, 3.0f);
        MotionDetector detector;
        warmUp(detector, scene);
        const int expected = levelForChangedShare(c.cells / 1200.0);
        for (int level : levelsOfMovingBlock(detector, scene, c.block, 8, 12))
            EXPECT_EQ(level, expected) << c.block.width << "x" << c.block.height;
    }
}

// The calibration against the alarm's rule, in a 640 x 480 scene, blocks off the cell grid
// moving about a third of the width a second at 25 frames a second.
TEST(MotionDetector, SensitivityCalibration) {
    struct Case {
        const char *name;
        Block block;
        int firesAt;      // every frame fires at this sensitivity...
        int quietAt;      // ...and none at this one (0: not checked)
    };
    const Case cases[] = {
        {"person 60x160 fires at the default", {3, 163, 60, 160}, 12, 24},
        {"a sixth of the picture fires at 50", {5, 157, 322, 162}, 50, 0},
        {"an eighth of the picture does not fire at 50", {5, 157, 242, 158}, 24, 50},
        {"a small 16x16 object fires at 1", {3, 203, 16, 16}, 1, 4},
    };
    for (const Case &c : cases) {
        SyntheticScene scene(640, 480, 4.0f);
        MotionDetector detector;
        warmUp(detector, scene);
        for (int level : levelsOfMovingBlock(detector, scene, c.block, 9, 25)) {
            EXPECT_TRUE(fires(level, c.firesAt)) << c.name << ": level " << level;
            if (c.quietAt) {
                EXPECT_FALSE(fires(level, c.quietAt)) << c.name << ": level " << level;
            }
        }
    }
}

TEST(MotionDetector, MaskedAreaIsLeftOut) {
    SyntheticScene scene(320, 240, 3.0f);
    const Block person{3, 40, 30, 80};
    struct Case {
        MaskRect mask;
        bool moves;
    };
    // The person's whole path, then a rectangle of size 0, then a mask elsewhere.
    const Case cases[] = {{{0, 30, 320, 100}, false}, {{0, 30, 0, 100}, true}, {{0, 150, 320, 90}, true}};
    for (const Case &c : cases) {
        MotionDetector detector;
        detector.setMask(9, c.mask);
        warmUp(detector, scene);
        for (int level : levelsOfMovingBlock(detector, scene, person, 5, 20))
            EXPECT_EQ(level > 0, c.moves) << "mask " << c.mask.left << "," << c.mask.top << " " << c.mask.width << "x"
                                          << c.mask.height;
    }
    MotionDetector detector;
    detector.setMask(3, {0, 30, 320, 100});
    detector.setMask(3, {});  // cleared again
    warmUp(detector, scene);
    EXPECT_GT(levelsOfMovingBlock(detector, scene, person, 5, 3).back(), 0);
}

// A light switched on or off: at most the first frame may show motion; a person walking
// through the change is still seen.
TEST(MotionDetector, BrightnessStepBecomesTheNewReference) {
    struct Case {
        const char *name;
        float gain, offset;
    };
    const Case cases[] = {{"40 levels brighter", 1.0f, 40.0f},
                          {"60 % brighter, highlights clipped", 1.6f, 10.0f},
                          {"half as bright", 0.5f, 0.0f}};
    for (const Case &c : cases) {
        SyntheticScene scene(320, 240, 3.0f);
        MotionDetector detector;
        warmUp(detector, scene);
        for (int i = 0; i < 50; ++i) {
            const int level = feed(detector, scene, scene.frame(100 + i, {}, c.gain, c.offset));
            if (i > 0) {
                EXPECT_EQ(level, 0) << c.name << ", frame " << i << " after the step";
            }
        }
        const Block person{3, 40, 30, 80};
        int f = 0;
        for (int level : levelsOfMovingBlock(detector, scene, person, 5, 10))
            EXPECT_TRUE(fires(level, 12)) << c.name << ": person after the step, frame " << f++;
    }
}

TEST(MotionDetector, SomethingCoveringTheLensIsMotionNotLight) {
    SyntheticScene scene(320, 240, 3.0f);
    MotionDetector detector;
    warmUp(detector, scene);
    const int level = feed(detector, scene, scene.frame(100, {Block{0, 0, 320, 200}}));
    EXPECT_GE(level, 80);
}

TEST(MotionDetector, ResetAndSizeChangeRelearnTheScene) {
    SyntheticScene small(160, 120, 3.0f), large(320, 240, 3.0f);
    MotionDetector detector;
    warmUp(detector, large);
    EXPECT_EQ(feed(detector, small, small.frame(1)), 0);  // new size: learnt, not compared
    EXPECT_EQ(feed(detector, small, small.frame(2)), 0);
    EXPECT_GT(feed(detector, small, small.frame(3, {Block{40, 40, 40, 40}})), 0);
    EXPECT_GT(detector.level(), 0);
    detector.reset();
    EXPECT_EQ(detector.level(), 0);
    EXPECT_EQ(feed(detector, small, small.frame(4, {Block{40, 40, 40, 40}})), 0);  // learnt as still
    EXPECT_EQ(feed(detector, small, small.frame(5, {Block{40, 40, 40, 40}})), 0);
}

}  // namespace
}  // namespace vc
