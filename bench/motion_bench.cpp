// Motion measure on a 640 x 480 frame: the reduction to cells, the comparison with the
// reference, and the whole per-frame step of the detector.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "camera/motion/motion_detector.h"

namespace {

constexpr int kWidth = 640, kHeight = 480;

// Two textured frames with sensor noise, the second with a person-sized block in it.
std::vector<std::vector<uint8_t>> makeFrames() {
    std::mt19937 rng(3);
    std::normal_distribution<float> noise(0.0f, 4.0f);
    std::vector<std::vector<uint8_t>> frames(2, std::vector<uint8_t>(size_t(kWidth) * kHeight));
    for (int f = 0; f < 2; ++f)
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                float v = 130 + 45 * std::sin(x * 0.21f) * std::cos(y * 0.17f) + noise(rng);
                if (f == 1 && x >= 300 && x < 360 && y >= 160 && y < 320) v = 20;
                frames[f][size_t(y) * kWidth + x] = uint8_t(std::clamp(v, 0.0f, 255.0f));
            }
    return frames;
}

void BM_Reduce(benchmark::State &state) {
    const auto frames = makeFrames();
    vc::MotionGrid grid;
    for (auto _ : state) {
        vc::reduceLuma(frames[1].data(), kWidth, kHeight, kWidth, vc::motionCellSize(kWidth), grid);
        benchmark::DoNotOptimize(grid.cells.data());
    }
}
BENCHMARK(BM_Reduce);

void BM_Compare(benchmark::State &state) {
    const auto frames = makeFrames();
    vc::MotionGrid reference, frame;
    vc::reduceLuma(frames[0].data(), kWidth, kHeight, kWidth, 8, reference);
    vc::reduceLuma(frames[1].data(), kWidth, kHeight, kWidth, 8, frame);
    const std::vector<uint8_t> excluded(frame.cells.size(), 0);
    for (auto _ : state) benchmark::DoNotOptimize(vc::measureMotion(frame, reference, excluded, 1.0f).level);
}
BENCHMARK(BM_Compare);

// What the camera worker pays per frame: reduction, comparison and learning.
void BM_DetectorFrame(benchmark::State &state) {
    const auto frames = makeFrames();
    vc::MotionDetector detector;
    detector.setMask(0, {0, 0, 64, 48});
    detector.process(frames[0].data(), kWidth, kHeight, kWidth);
    size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(detector.process(frames[i++ & 1].data(), kWidth, kHeight, kWidth));
}
BENCHMARK(BM_DetectorFrame);

}  // namespace

BENCHMARK_MAIN();
