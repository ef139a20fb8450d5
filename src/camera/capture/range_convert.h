#pragma once

#include <cstdint>

struct AVFrame;

namespace vc {

// Full-range (JPEG) samples to the limited range video encoders expect, rounded to nearest
// (chroma symmetric about 128).
uint8_t limitedLuma(uint8_t fullRange);
uint8_t limitedChroma(uint8_t fullRange);

// A full-range 4:2:2 or 4:2:0 picture (as cameras send JPEG) into a limited-range 4:2:0 picture
// of the same size. A 4:2:0 chroma row made from 4:2:2 is the mean of its two rows, which
// also places it between them as 4:2:0 wants (taking one row costs 1.5 dB of chroma PSNR).
// False, touching nothing, for any other pair of formats or sizes.
bool jpegTo420(const AVFrame *src, AVFrame *dst);

}  // namespace vc
