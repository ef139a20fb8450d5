/*
 * Converts full-range JPEG-style YUV pictures (4:2:0 or 4:2:2) into limited-range 4:2:0. The two
 * scalar functions define the exact results, and SSE2 paths, where compiled in, reproduce them 16
 * samples at a time. jpegTo420 converts luma rows directly. For 4:2:0 sources it converts chroma
 * rows directly; for 4:2:2 sources it averages each pair of chroma rows in 64-sample blocks and
 * then converts the mean.
 */
#include "camera/capture/range_convert.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

extern "C" {
#include <libavutil/frame.h>
}

namespace vc {

// Adding 127 before dividing rounds to nearest: 0 maps to 16, and 255 maps to 16 + 55972/255 =
// 235.
uint8_t limitedLuma(uint8_t v) { return uint8_t(16 + (v * 219 + 127) / 255); }

uint8_t limitedChroma(uint8_t v) {
    // Division truncates toward zero, so a rounding offset of the same sign as d rounds the
    // magnitude symmetrically: d = -128 gives -28799/255 = -112, so 16; d = 127 gives 28575/255 =
    // 112, so 240.
    const int d = v - 128;
    return uint8_t(128 + (d * 224 + (d >= 0 ? 127 : -127)) / 255);
}

namespace {

// Every picture a re-encoding camera records passes through here, 16 cameras at 25 fps,
// so the rows go 16 samples at a time. x / 255 for 0 <= x < 65535 is exactly
// (x + 1 + (x >> 8)) >> 8, which keeps the vector results equal to the scalar ones.
#if defined(__SSE2__)
inline __m128i divide255(__m128i x) {
    // The largest input is 255*219+127 = 55972, which stays below 65535 as an unsigned lane, so
    // the logical shifts give exact quotients.
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(x, _mm_set1_epi16(1)), _mm_srli_epi16(x, 8)), 8);
}

inline __m128i lumaOf8(__m128i v16) {
    // Each lane holds a zero-extended byte, so the product is at most 55845 and mullo's low 16
    // bits are exact.
    const __m128i scaled = _mm_add_epi16(_mm_mullo_epi16(v16, _mm_set1_epi16(219)), _mm_set1_epi16(127));
    return _mm_add_epi16(divide255(scaled), _mm_set1_epi16(16));
}

inline __m128i chromaOf8(__m128i v16) {
    const __m128i d = _mm_sub_epi16(v16, _mm_set1_epi16(128));
    // sign is all ones for negative lanes; xor then subtract takes the magnitude, and the same
    // pair applied to m restores the sign, matching the scalar truncation toward zero.
    const __m128i sign = _mm_srai_epi16(d, 15);
    const __m128i magnitude = _mm_sub_epi16(_mm_xor_si128(d, sign), sign);
    const __m128i m =
        divide255(_mm_add_epi16(_mm_mullo_epi16(magnitude, _mm_set1_epi16(224)), _mm_set1_epi16(127)));
    return _mm_add_epi16(_mm_sub_epi16(_mm_xor_si128(m, sign), sign), _mm_set1_epi16(128));
}

template <__m128i (*Convert)(__m128i)>
inline void convert16(const uint8_t *in, uint8_t *out) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in));
    // Widens 16 bytes into two halves of eight 16-bit lanes; packus cannot saturate, since the
    // results lie within 16..240.
    const __m128i lo = Convert(_mm_unpacklo_epi8(v, zero));
    const __m128i hi = Convert(_mm_unpackhi_epi8(v, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out), _mm_packus_epi16(lo, hi));
}
#endif

enum class Plane { Luma, Chroma };

template <Plane P>
void convertRow(const uint8_t *in, uint8_t *out, int n) {
    int x = 0;
#if defined(__SSE2__)
    // Whole groups of 16 take the vector path and the rest take the scalar tail: n = 100 gives 96
    // + 4.
    for (; x + 16 <= n; x += 16) convert16<P == Plane::Luma ? lumaOf8 : chromaOf8>(in + x, out + x);
#endif
    for (; x < n; ++x) out[x] = P == Plane::Luma ? limitedLuma(in[x]) : limitedChroma(in[x]);
}

// The mean of two chroma rows, then converted, a block at a time.
void chromaMeanRow(const uint8_t *top, const uint8_t *bottom, uint8_t *out, int n) {
    constexpr int kBlock = 64;
    // Aligned so that _mm_store_si128 may write into it; _mm_avg_epu8 computes (a+b+1)>>1, the
    // same as the scalar tail.
    alignas(16) uint8_t mean[kBlock];
    for (int x0 = 0; x0 < n; x0 += kBlock) {
        // The last block may be shorter than 64.
        const int count = std::min(kBlock, n - x0);
        int x = 0;
#if defined(__SSE2__)
        for (; x + 16 <= count; x += 16)
            _mm_store_si128(reinterpret_cast<__m128i *>(mean + x),
                            _mm_avg_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(top + x0 + x)),
                                         _mm_loadu_si128(reinterpret_cast<const __m128i *>(bottom + x0 + x))));
#endif
        for (; x < count; ++x) mean[x] = uint8_t((top[x0 + x] + bottom[x0 + x] + 1) >> 1);
        convertRow<Plane::Chroma>(mean, out + x0, count);
    }
}

}  // namespace

bool jpegTo420(const AVFrame *src, AVFrame *dst) {
    const bool is422 = src->format == AV_PIX_FMT_YUVJ422P;
    // dst is left untouched unless the formats and sizes match exactly.
    if ((!is422 && src->format != AV_PIX_FMT_YUVJ420P) || dst->format != AV_PIX_FMT_YUV420P ||
        src->width != dst->width || src->height != dst->height)
        return false;
    for (int y = 0; y < src->height; ++y)
        convertRow<Plane::Luma>(src->data[0] + size_t(y) * src->linesize[0],
                                dst->data[0] + size_t(y) * dst->linesize[0], src->width);
    // Rounds up for odd sizes: width 641 gives 321 chroma samples per row.
    const int cw = (src->width + 1) / 2, ch = (src->height + 1) / 2;
    for (int p = 1; p <= 2; ++p)
        for (int y = 0; y < ch; ++y) {
            uint8_t *out = dst->data[p] + size_t(y) * dst->linesize[p];
            if (!is422) {
                convertRow<Plane::Chroma>(src->data[p] + size_t(y) * src->linesize[p], out, cw);
                continue;
            }
            const uint8_t *top = src->data[p] + size_t(2 * y) * src->linesize[p];
            // A 4:2:2 source has one chroma row per luma row, so output row y averages rows 2y and
            // 2y+1. With an odd height, the last row is averaged with itself: height 481 uses only
            // row 480 for y = 240.
            const uint8_t *bottom = 2 * y + 1 < src->height ? top + src->linesize[p] : top;
            chromaMeanRow(top, bottom, out, cw);
        }
    return true;
}

}  // namespace vc
