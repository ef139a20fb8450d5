#include "camera/motion/motion_measure.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vc {

namespace {

// A cell counts as changed when it differs from the reference by more than this many grey
// levels, or by kNoiseFactor times the learnt noise when that is larger. JPEG moves a cell's
// mean by about 2 levels between frames at ordinary qualities; 6 keeps that out.
constexpr float kMinCellDelta = 6.0f;
constexpr float kNoiseFactor = 5.0f;
// The level grows with the changed share of the picture to this power (docs/MOTION.md).
constexpr double kLevelExponent = 0.72;
// A fitted brightness model is only believed within these gains: beyond them the "change of
// light" is really something covering the lens, and counts as motion.
constexpr float kMinGain = 0.4f, kMaxGain = 2.5f;
// A light change this large (mean shift in grey levels, or gain away from 1) replaces the
// reference at once instead of being learnt over seconds.
constexpr float kLightStep = 8.0f, kLightGainStep = 0.08f;
// Reference learning per frame: quiet cells follow within about a second at 25 frames a
// second; changed cells take about a minute, so a parked car becomes background while a
// person walking across (each cell covered for a second or two) leaves no ghost behind.
constexpr float kQuietRate = 1.0f / 32, kChangedRate = 1.0f / 1024;
// Noise histogram: |difference| in steps of 1/8 grey level up to 32 levels.
constexpr int kNoiseBinsPerLevel = 8, kNoiseBins = 32 * kNoiseBinsPerLevel;
// The lower quartile of |N(0, s)| is 0.3186 s; a quartile stays honest while up to three
// quarters of the cells move.
constexpr float kQuartileToSigma = 1.0f / 0.3186f;

constexpr size_t kFitStep = 4;

struct Model {
    float gain = 1.0f, offset = 0.0f;
};

// Sums for a least-squares fit frame ~ gain * reference + offset.
struct FitSums {
    double n = 0, sr = 0, sg = 0, srr = 0, srg = 0, sgg = 0;
    void add(double r, double g) {
        n += 1;
        sr += r;
        sg += g;
        srr += r * r;
        srg += r * g;
        sgg += g * g;
    }
    Model model() const {
        Model m;
        if (n < 1) return m;
        const double mr = sr / n, mg = sg / n;
        const double varR = srr / n - mr * mr, cov = srg / n - mr * mg;
        // A flat scene says nothing about gain: take the mean shift alone.
        m.gain = varR > 4.0 ? float(cov / varR) : 1.0f;
        m.offset = float(mg - m.gain * mr);
        return m;
    }
    // Root mean square of the residuals of model().
    double residualRms() const {
        if (n < 1) return 0;
        const double mr = sr / n, mg = sg / n;
        const double varR = srr / n - mr * mr, varG = sgg / n - mg * mg, cov = srg / n - mr * mg;
        const double ss = varR > 4.0 ? varG - cov * cov / varR : varG;
        return std::sqrt(std::max(ss, 0.0));
    }
};

// Marks the cells whose difference under model m exceeds the threshold: out[i] = 1 or 0,
// always 0 where excluded. Returns how many were marked. This runs on every cell several
// times a frame, so it works four cells at a time.
int markChanged(const float *g, const float *r, const uint8_t *ex, size_t n, Model m, float threshold,
                uint8_t *out) {
    size_t i = 0;
    int count = 0;
#if defined(__SSE2__)
    // Byte i of kLanes[mask] is 1 where bit i of a 4-lane compare mask is set.
    static constexpr uint32_t kLanes[16] = {
        0x00000000, 0x00000001, 0x00000100, 0x00000101, 0x00010000, 0x00010001, 0x00010100, 0x00010101,
        0x01000000, 0x01000001, 0x01000100, 0x01000101, 0x01010000, 0x01010001, 0x01010100, 0x01010101};
    const __m128 gain = _mm_set1_ps(m.gain), offset = _mm_set1_ps(m.offset), limit = _mm_set1_ps(threshold);
    const __m128 absMask = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    for (; i + 4 <= n; i += 4) {
        const __m128 expected = _mm_add_ps(_mm_mul_ps(gain, _mm_loadu_ps(r + i)), offset);
        const __m128 d = _mm_and_ps(_mm_sub_ps(_mm_loadu_ps(g + i), expected), absMask);
        uint32_t excluded;
        std::memcpy(&excluded, ex + i, 4);
        const uint32_t marks = kLanes[_mm_movemask_ps(_mm_cmpgt_ps(d, limit))] & ~excluded & 0x01010101u;
        std::memcpy(out + i, &marks, 4);
        count += int((marks * 0x01010101u) >> 24);  // sum of the four 0/1 bytes
    }
#endif
    for (; i < n; ++i) {
        out[i] = !ex[i] & (std::fabs(g[i] - (m.gain * r[i] + m.offset)) > threshold);
        count += out[i];
    }
    return count;
}

int countChanged(const MotionGrid &frame, const MotionGrid &ref, const std::vector<uint8_t> &excluded,
                 Model m, float threshold, std::vector<uint8_t> &scratch) {
    scratch.resize(frame.cells.size());
    return markChanged(frame.cells.data(), ref.cells.data(), excluded.data(), frame.cells.size(), m, threshold,
                       scratch.data());
}

// Chooses between "same light" and a fitted light change: whichever leaves fewer cells
// changed. A real change of light is explained by the fit almost everywhere; a large object
// is not, so it is not mistaken for one. `meanRef` receives the mean of the measured
// reference cells.
Model chooseBrightness(const MotionGrid &frame, const MotionGrid &ref, const std::vector<uint8_t> &excluded,
                       float threshold, double &meanRef, std::vector<uint8_t> &scratch) {
    const Model same;
    const int sameCount = countChanged(frame, ref, excluded, same, threshold, scratch);
    const size_t n = excluded.size();
    // The fit looks at every fourth cell: two numbers need far fewer than thousands of cells.
    FitSums all;
    for (size_t i = 0; i < n; i += kFitStep)
        if (!excluded[i]) all.add(ref.cells[i], frame.cells[i]);
    meanRef = all.n > 0 ? all.sr / all.n : 0;
    if (sameCount == 0) return same;
    // Refit without the cells the first fit explains worst (objects, clipped highlights).
    const Model first = all.model();
    const float keep = std::max(threshold, 2.0f * float(all.residualRms()));
    FitSums inliers;
    for (size_t i = 0; i < n; i += kFitStep) {
        const float r = ref.cells[i], g = frame.cells[i];
        if (!excluded[i] && std::fabs(g - (first.gain * r + first.offset)) <= keep) inliers.add(r, g);
    }
    const Model fit = inliers.model();
    if (!(fit.gain >= kMinGain && fit.gain <= kMaxGain)) return same;
    return countChanged(frame, ref, excluded, fit, threshold, scratch) < sameCount ? fit : same;
}

// Lower-quartile noise estimate from a histogram of |difference|.
float quartileNoise(const std::array<int, kNoiseBins + 1> &hist) {
    int n = 0;
    for (int h : hist) n += h;
    if (n == 0) return 0.0f;
    const int target = (n + 3) / 4;
    int seen = 0;
    for (int b = 0; b <= kNoiseBins; ++b) {
        seen += hist[b];
        if (seen >= target) return (b + 0.5f) / kNoiseBinsPerLevel * kQuartileToSigma;
    }
    return float(kNoiseBins) / kNoiseBinsPerLevel * kQuartileToSigma;
}

// Sums of each cell of one row of cells; `top` is the cell row's first pixel row.
void sumCellRow(const uint8_t *top, int stride, int cellSize, int cols, uint32_t *sums) {
    int cx = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    if (cellSize == 8) {
        // psadbw against zero sums 8 bytes per 64-bit lane: two cells per 16-byte load.
        for (; cx + 2 <= cols; cx += 2) {
            const uint8_t *p = top + cx * 8;
            __m128i acc = zero;
            for (int r = 0; r < 8; ++r)
                acc = _mm_add_epi64(acc, _mm_sad_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p + r * stride)), zero));
            sums[cx] = uint32_t(_mm_cvtsi128_si32(acc));
            sums[cx + 1] = uint32_t(_mm_cvtsi128_si32(_mm_srli_si128(acc, 8)));
        }
    } else if (cellSize == 16) {
        for (; cx < cols; ++cx) {
            const uint8_t *p = top + cx * 16;
            __m128i acc = zero;
            for (int r = 0; r < 16; ++r)
                acc = _mm_add_epi64(acc, _mm_sad_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p + r * stride)), zero));
            sums[cx] = uint32_t(_mm_cvtsi128_si32(acc) + _mm_cvtsi128_si32(_mm_srli_si128(acc, 8)));
        }
    }
#endif
    for (; cx < cols; ++cx) {
        uint32_t s = 0;
        for (int r = 0; r < cellSize; ++r) {
            const uint8_t *p = top + r * stride + cx * cellSize;
            for (int x = 0; x < cellSize; ++x) s += p[x];
        }
        sums[cx] = s;
    }
}

}  // namespace

int motionCellSize(int width) { return width > 1024 ? 16 : 8; }

void reduceLuma(const uint8_t *luma, int width, int height, int stride, int cellSize, MotionGrid &out) {
    out.cellSize = cellSize;
    out.cols = cellSize > 0 ? width / cellSize : 0;
    out.rows = cellSize > 0 ? height / cellSize : 0;
    out.cells.resize(size_t(out.cols) * out.rows);
    if (out.cells.empty() || !luma) return;
    std::vector<uint32_t> sums(out.cols);
    const float scale = 1.0f / float(cellSize * cellSize);
    for (int cy = 0; cy < out.rows; ++cy) {
        sumCellRow(luma + ptrdiff_t(cy) * cellSize * stride, stride, cellSize, out.cols, sums.data());
        float *dst = out.cells.data() + size_t(cy) * out.cols;
        for (int cx = 0; cx < out.cols; ++cx) dst[cx] = float(sums[cx]) * scale;
    }
}

std::vector<uint8_t> maskedCells(const MaskRect *masks, int count, int cellSize, int cols, int rows) {
    std::vector<uint8_t> out(size_t(std::max(cols, 0)) * std::max(rows, 0), 0);
    if (cellSize <= 0) return out;
    for (int k = 0; k < count; ++k) {
        const MaskRect &m = masks[k];
        if (m.width <= 0 || m.height <= 0) continue;
        // Every cell the rectangle touches, even partly, is left out.
        const int x0 = std::max(0, m.left / cellSize), y0 = std::max(0, m.top / cellSize);
        const int x1 = std::min(cols - 1, (m.left + m.width - 1) / cellSize);
        const int y1 = std::min(rows - 1, (m.top + m.height - 1) / cellSize);
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) out[size_t(y) * cols + x] = 1;
    }
    return out;
}

int levelForChangedShare(double share) {
    if (!(share > 0)) return 0;
    const long level = std::lround(100.0 * std::pow(std::min(share, 1.0), kLevelExponent));
    return int(std::clamp(level, 1L, 100L));
}

MotionMeasure measureMotion(const MotionGrid &frame, const MotionGrid &reference,
                            const std::vector<uint8_t> &excluded, float noise) {
    MotionMeasure m;
    const size_t n = frame.cells.size();
    if (n == 0 || !frame.sameShape(reference) || reference.cells.size() != n || excluded.size() != n) return m;
    const float threshold = std::max(kMinCellDelta, kNoiseFactor * noise);

    double meanRef = 0;
    m.changed.resize(n);
    const Model model = chooseBrightness(frame, reference, excluded, threshold, meanRef, m.changed);
    m.gain = model.gain;
    m.offset = model.offset;
    const float shift = (model.gain - 1.0f) * float(meanRef) + model.offset;
    m.lightChange = std::fabs(shift) > kLightStep || std::fabs(model.gain - 1.0f) > kLightGainStep;

    const float *g = frame.cells.data(), *r = reference.cells.data();
    const uint8_t *ex = excluded.data();
    const float gain = model.gain, offset = model.offset;
    const int anyChanged = markChanged(g, r, ex, n, model, threshold, m.changed.data());
    // Every fourth cell feeds the noise histogram: plenty for a quartile, and cheap.
    std::array<int, kNoiseBins + 1> hist{};
    for (size_t i = 0; i < n; i += 4) {
        if (ex[i]) continue;
        const float d = std::fabs(g[i] - (gain * r[i] + offset));
        ++hist[size_t(std::min(float(kNoiseBins), d * kNoiseBinsPerLevel))];
    }
    m.frameNoise = quartileNoise(hist);
    if (!anyChanged) return m;

    // A changed cell with no changed neighbour is a speckle, not movement.
    const int cols = frame.cols, rows = frame.rows;
    const uint8_t *ch = m.changed.data();
    int counted = 0;
    for (int y = 0; y < rows; ++y) {
        const uint8_t *row = ch + size_t(y) * cols;
        const uint8_t *above = y > 0 ? row - cols : nullptr;
        const uint8_t *below = y + 1 < rows ? row + cols : nullptr;
        for (int x = 0; x < cols; ++x) {
            if (!row[x]) continue;
            const int x0 = std::max(x - 1, 0), x1 = std::min(x + 1, cols - 1);
            int around = -1;  // the cell itself
            for (int nx = x0; nx <= x1; ++nx) around += row[nx] + (above ? above[nx] : 0) + (below ? below[nx] : 0);
            counted += around > 0;
        }
    }
    m.changedCells = counted;
    m.level = levelForChangedShare(double(m.changedCells) / double(n));
    return m;
}

void learnReference(MotionGrid &reference, const MotionGrid &frame, const MotionMeasure &m) {
    if (!reference.sameShape(frame) || reference.cells.size() != frame.cells.size()) {
        reference = frame;
        return;
    }
    const size_t n = frame.cells.size();
    const float *g = frame.cells.data();
    float *r = reference.cells.data();
    const bool haveChanged = m.changed.size() == n;
    const uint8_t *changed = haveChanged ? m.changed.data() : nullptr;
    if (m.lightChange) {
        // The new light becomes the reference at once; where something moves, the old
        // background is carried over into the new light so it does not turn into a ghost.
        for (size_t i = 0; i < n; ++i) r[i] = changed && changed[i] ? m.gain * r[i] + m.offset : g[i];
        return;
    }
    for (size_t i = 0; i < n; ++i) {
        const float rate = changed && changed[i] ? kChangedRate : kQuietRate;
        r[i] += rate * (g[i] - r[i]);
    }
}

float learnNoise(float noise, const MotionMeasure &m, int framesSeen) {
    // Frames where much moves or the light jumps say little about the sensor's noise.
    if (m.lightChange || m.level > 50) return noise;
    const float rate = framesSeen < 16 ? 0.25f : 1.0f / 64;
    return std::clamp(noise + rate * (m.frameNoise - noise), 0.25f, 8.0f);
}

}  // namespace vc
