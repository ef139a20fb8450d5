#pragma once
// Small deterministic grey pictures for the motion tests: a static textured scene, sensor
// noise, dark moving blocks and changes of light.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace vc::test {

struct Block {
    int left, top, width, height;
};

class SyntheticScene {
public:
    SyntheticScene(int width, int height, float noiseSigma) : width_(width), height_(height), noiseSigma_(noiseSigma) {
        std::mt19937 rng(7);
        std::uniform_int_distribution<int> grain(-20, 20);
        base_.resize(size_t(width) * height);
        // Texture between about 60 and 200, so a block at grey 20 always stands out.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                base_[size_t(y) * width + x] = float(130 + 45 * std::sin(x * 0.21) * std::cos(y * 0.17) + grain(rng));
        std::normal_distribution<float> normal(0.0f, 1.0f);
        noise_.resize(base_.size() + kNoiseSpan);
        for (float &v : noise_) v = normal(rng);
    }

    int width() const { return width_; }
    int height() const { return height_; }

    // Frame number `index` (the noise differs per frame) with the scene's light at
    // gain * scene + offset and the blocks drawn at grey 20.
    std::vector<uint8_t> frame(int index, const std::vector<Block> &blocks = {}, float gain = 1.0f,
                               float offset = 0.0f) const {
        std::vector<uint8_t> out(base_.size());
        const float *noise = noise_.data() + (size_t(index) * 7919) % kNoiseSpan;
        for (int y = 0; y < height_; ++y) {
            for (int x = 0; x < width_; ++x) {
                const size_t i = size_t(y) * width_ + x;
                float v = gain * base_[i] + offset;
                for (const Block &b : blocks)
                    if (x >= b.left && x < b.left + b.width && y >= b.top && y < b.top + b.height) v = 20;
                out[i] = uint8_t(std::clamp(std::lround(v + noiseSigma_ * noise[i]), 0L, 255L));
            }
        }
        return out;
    }

private:
    static constexpr size_t kNoiseSpan = 4096;
    int width_, height_;
    float noiseSigma_;
    std::vector<float> base_;
    std::vector<float> noise_;
};

// The alarm's rule: motion when twice the level exceeds the camera's sensitivity setting.
inline bool fires(int level, int sensitivity) { return 2 * level > sensitivity; }

}  // namespace vc::test
