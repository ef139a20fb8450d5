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
// A light change this large (mean shift of the cells in grey levels) replaces the reference
// at once instead of being learnt over seconds.
constexpr float kLightStep = 8.0f;
// Under a change of light a cell counts as changed only beyond this share of the shift.
constexpr float kShiftTolerance = 0.2f;
// The light model is only fitted when more than this share of the cells changed.
constexpr double kMinLightShare = 0.05;
// Reference learning per frame: quiet cells follow within about a second at 25 frames a
// second; changed cells take about a minute, so a parked car becomes background while a
// person walking across (each cell covered for a second or two) leaves no ghost behind.
constexpr float kQuietRate = 1.0f / 32, kChangedRate = 1.0f / 1024;
// Noise histogram: |difference| in steps of 1/8 grey level up to 32 levels.
constexpr int kNoiseBinsPerLevel = 8, kNoiseBins = 32 * kNoiseBinsPerLevel;
// The lower quartile of |N(0, s)| is 0.3186 s; a quartile stays honest while up to three
// quarters of the cells move.
constexpr float kQuartileToSigma = 1.0f / 0.3186f;

// The light model is a tone curve: the frame's brightness as a non-decreasing function of
// the reference's, through one point per band of kBandWidth reference levels (the band's mean
// reference level and the median frame level of its cells). A change of light, a jump of the
// camera's exposure or gamma, and highlights clipping at white all keep the order of the
// grey levels, so one curve explains them everywhere; an object changes some cells of each
// band and leaves the medians alone.
constexpr int kBandWidth = 4, kBands = 256 / kBandWidth;
constexpr int kMinBandCells = 3;  // fewer cells say nothing about their band
// The curve's slope between the 10th and the 90th percentile of the reference: outside
// these it is not a change of light but something covering the lens, and counts as motion.
constexpr float kMinSlope = 0.4f, kMaxSlope = 2.5f;

// Per reference level 0..256 (one past the end for interpolation).
using ToneTable = std::array<float, 257>;
// Where the reference is clipped at white (or black), one level cannot predict its cells:
// the clipping hid the texture the frame shows in the dimmer light. Those bands tolerate this
// many times the spread between their quartiles. Only they do: in an ordinary band a large
// object can be a quarter of the cells and would widen the spread to its own contrast. A dark
// object against a clipped window still differs by far more.
constexpr float kSpreadFactor = 2.0f;
constexpr int kClippedBands = 2;  // the lowest and highest 8 reference levels
constexpr int kMinSpreadCells = 8;  // fewer cells give no quartiles worth believing
// Reference cells this bright or this dark may be clipped in part: a cell whose brightest
// pixels clipped at white has a mean well below 255 (texture reaches further above a mean
// than shadows reach below it in a dimmed picture).
constexpr float kNearWhite = 207.0f, kNearBlack = 40.0f;

struct LightModel {
    ToneTable expected{};  // the frame's level for a reference level
    ToneTable tolerance{}; // the difference a cell of that reference level may show
};

float lookUp(const ToneTable &t, float r) {
    const float c = std::clamp(r, 0.0f, 255.0f);
    const int i = int(c);
    return t[size_t(i)] + (c - float(i)) * (t[size_t(i) + 1] - t[size_t(i)]);
}

// Fits the tone curve of frame against reference over the cells not excluded. False when the
// cells say nothing about light (too few) or the curve is no plausible change of light.
bool fitToneCurve(const MotionGrid &frame, const MotionGrid &ref, const std::vector<uint8_t> &excluded,
                  LightModel &model) {
    const size_t n = frame.cells.size();
    std::array<int, kBands + 1> start{};
    std::array<double, kBands> sumRef{};
    auto bandOf = [](float r) { return std::clamp(int(r) / kBandWidth, 0, kBands - 1); };
    for (size_t i = 0; i < n; ++i)
        if (!excluded[i]) ++start[size_t(bandOf(ref.cells[i])) + 1];
    for (int b = 0; b < kBands; ++b) start[size_t(b) + 1] += start[size_t(b)];
    const int total = start[kBands];
    if (total < 2 * kMinBandCells) return false;
    thread_local std::vector<float> sorted;
    sorted.resize(size_t(total));
    std::array<int, kBands> fill{};
    for (size_t i = 0; i < n; ++i) {
        if (excluded[i]) continue;
        const int b = bandOf(ref.cells[i]);
        sorted[size_t(start[size_t(b)] + fill[size_t(b)]++)] = frame.cells[i];
        sumRef[size_t(b)] += ref.cells[i];
    }
    // Knots: (mean reference, median frame, weight) per band with enough cells.
    std::array<float, kBands> kx{}, ky{}, kw{}, ks{};
    int knots = 0;
    for (int b = 0; b < kBands; ++b) {
        const int count = fill[size_t(b)];
        if (count < kMinBandCells) continue;
        float *first = sorted.data() + start[size_t(b)];
        std::nth_element(first, first + count / 2, first + count);
        kx[size_t(knots)] = float(sumRef[size_t(b)] / count);
        ky[size_t(knots)] = first[count / 2];
        ks[size_t(knots)] = 0.0f;
        // A band clipped in the reference, or one the new light clips (its cells' means then
        // depend on how much of each cell's texture passed the limit).
        const bool clipped = b < kClippedBands || b >= kBands - kClippedBands ||
                             ky[size_t(knots)] >= kNearWhite || ky[size_t(knots)] <= kNearBlack;
        if (count >= kMinSpreadCells && clipped) {
            float *q1 = first + count / 4, *q3 = first + count / 2 + (count - count / 2) / 2;
            std::nth_element(first, q1, first + count / 2);
            std::nth_element(first + count / 2 + 1, q3, first + count);
            ks[size_t(knots)] = kSpreadFactor * (*q3 - *q1);
        }
        kw[size_t(knots)] = float(count);
        ++knots;
    }
    if (knots < 2) return false;
    // Pool adjacent violators: the weighted non-decreasing curve nearest to the medians.
    std::array<float, kBands> py{}, pw{};
    std::array<int, kBands> pLen{};
    int pools = 0;
    for (int k = 0; k < knots; ++k) {
        py[size_t(pools)] = ky[size_t(k)];
        pw[size_t(pools)] = kw[size_t(k)];
        pLen[size_t(pools)] = 1;
        ++pools;
        while (pools > 1 && py[size_t(pools) - 2] > py[size_t(pools) - 1]) {
            const size_t a = size_t(pools) - 2, c = size_t(pools) - 1;
            py[a] = (py[a] * pw[a] + py[c] * pw[c]) / (pw[a] + pw[c]);
            pw[a] += pw[c];
            pLen[a] += pLen[c];
            --pools;
        }
    }
    for (int p = 0, k = 0; p < pools; ++p)
        for (int j = 0; j < pLen[size_t(p)]; ++j) ky[size_t(k++)] = py[size_t(p)];
    // Plausibility: the slope across the middle 80 % of the reference's cells.
    int lo = 0, hi = knots - 1;
    for (float seen = 0; lo < knots - 1 && (seen += kw[size_t(lo)]) < 0.1f * total;) ++lo;
    for (float seen = 0; hi > 0 && (seen += kw[size_t(hi)]) < 0.1f * total;) --hi;
    if (hi > lo && kx[size_t(hi)] - kx[size_t(lo)] > 16.0f) {
        const float slope = (ky[size_t(hi)] - ky[size_t(lo)]) / (kx[size_t(hi)] - kx[size_t(lo)]);
        if (!(slope >= kMinSlope && slope <= kMaxSlope)) return false;
    }
    // The table: linear between knots, the shift of the end knots carried beyond them.
    int k = 0;
    for (int v = 0; v <= 256; ++v) {
        const float r = float(v);
        while (k + 1 < knots && kx[size_t(k) + 1] <= r) ++k;
        float e, tol;
        if (r <= kx[0]) {
            e = ky[0] + (r - kx[0]);
            tol = ks[0];
        } else if (k + 1 >= knots) {
            e = ky[size_t(knots) - 1] + (r - kx[size_t(knots) - 1]);
            tol = ks[size_t(knots) - 1];
        } else {
            const float t = (r - kx[size_t(k)]) / std::max(kx[size_t(k) + 1] - kx[size_t(k)], 1e-3f);
            e = ky[size_t(k)] + t * (ky[size_t(k) + 1] - ky[size_t(k)]);
            tol = std::max(ks[size_t(k)], ks[size_t(k) + 1]);
        }
        model.expected[size_t(v)] = std::clamp(e, 0.0f, 255.0f);
        model.tolerance[size_t(v)] = tol;
    }
    return true;
}

// Marks the cells that differ from their expected level by more than the threshold:
// out[i] = 1 or 0, always 0 where excluded. Returns how many were marked. This runs on every
// cell more than once a frame, so it works four cells at a time.
// `limits`, when given, holds a per-cell threshold instead.
int markChanged(const float *g, const float *e, const uint8_t *ex, size_t n, float threshold, uint8_t *out,
                const float *limits = nullptr) {
    size_t i = 0;
    int count = 0;
#if defined(__SSE2__)
    // Byte i of kLanes[mask] is 1 where bit i of a 4-lane compare mask is set.
    static constexpr uint32_t kLanes[16] = {
        0x00000000, 0x00000001, 0x00000100, 0x00000101, 0x00010000, 0x00010001, 0x00010100, 0x00010101,
        0x01000000, 0x01000001, 0x01000100, 0x01000101, 0x01010000, 0x01010001, 0x01010100, 0x01010101};
    const __m128 limit = _mm_set1_ps(threshold);
    const __m128 absMask = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    for (; i + 4 <= n; i += 4) {
        const __m128 d = _mm_and_ps(_mm_sub_ps(_mm_loadu_ps(g + i), _mm_loadu_ps(e + i)), absMask);
        const __m128 lim = limits ? _mm_loadu_ps(limits + i) : limit;
        uint32_t excluded;
        std::memcpy(&excluded, ex + i, 4);
        const uint32_t marks = kLanes[_mm_movemask_ps(_mm_cmpgt_ps(d, lim))] & ~excluded & 0x01010101u;
        std::memcpy(out + i, &marks, 4);
        count += int((marks * 0x01010101u) >> 24);  // sum of the four 0/1 bytes
    }
#endif
    for (; i < n; ++i) {
        out[i] = !ex[i] & (std::fabs(g[i] - e[i]) > (limits ? limits[i] : threshold));
        count += out[i];
    }
    return count;
}

// Chooses between "same light" (expected = reference) and the fitted tone curve: whichever
// leaves fewer cells changed. Fills `expected` and `changed` for the choice; true when the
// curve won.
bool chooseLight(const MotionGrid &frame, const MotionGrid &ref, const std::vector<uint8_t> &excluded,
                 float threshold, std::vector<float> &expected, std::vector<uint8_t> &changed, float &lightShift) {
    lightShift = 0.0f;
    const size_t n = frame.cells.size();
    const int sameCount = markChanged(frame.cells.data(), ref.cells.data(), excluded.data(), n, threshold,
                                      changed.data());
    expected.assign(ref.cells.begin(), ref.cells.end());
    // A change of light moves most of the picture; a few changed cells are objects, and the
    // fit would only cost time.
    if (sameCount <= int(kMinLightShare * double(n))) return false;
    LightModel model;
    if (!fitToneCurve(frame, ref, excluded, model)) return false;
    thread_local std::vector<float> curved, limits;
    thread_local std::vector<uint8_t> curvedChanged;
    curved.resize(n);
    limits.resize(n);
    curvedChanged.resize(n);
    double shift = 0;
    int measured = 0;
    for (size_t i = 0; i < n; ++i) {
        curved[i] = lookUp(model.expected, ref.cells[i]);
        if (!excluded[i]) {
            shift += std::fabs(curved[i] - ref.cells[i]);
            ++measured;
        }
    }
    lightShift = measured ? float(shift / measured) : 0.0f;
    // Cell means follow a change of light less exactly the larger it is (clipping and the
    // camera's curve act on pixels, not on means): the threshold grows with the shift.
    const float base = std::max(threshold, kShiftTolerance * lightShift);
    for (size_t i = 0; i < n; ++i) limits[i] = std::max(base, lookUp(model.tolerance, ref.cells[i]));
    int curveCount = markChanged(frame.cells.data(), curved.data(), excluded.data(), n, threshold,
                                 curvedChanged.data(), limits.data());
    // Where the reference was clipped (at white in the brighter light, or black in the
    // dimmer), its level cannot tell what the frame shows there now: the texture that the
    // clipping hid is back. Read the other way, the frame's level does tell the reference's
    // (everything that bright was clipped), so a cell of the reference that may be clipped
    // and that the curve of the reference against the frame explains is light too, when the
    // light has changed. An object breaks both curves alike.
    LightModel back;
    if (curveCount > 0 && lightShift > kLightStep && fitToneCurve(ref, frame, excluded, back)) {
        for (size_t i = 0; i < n; ++i) {
            if (!curvedChanged[i]) continue;
            if (ref.cells[i] < kNearWhite && ref.cells[i] > kNearBlack) continue;
            const float limit = std::max(base, lookUp(back.tolerance, frame.cells[i]));
            if (std::fabs(ref.cells[i] - lookUp(back.expected, frame.cells[i])) > limit) continue;
            curvedChanged[i] = 0;
            --curveCount;
        }
    }
    if (curveCount >= sameCount) {
        lightShift = 0.0f;
        return false;
    }
    expected.swap(curved);
    changed.swap(curvedChanged);
    return true;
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

float cellThreshold(float noise) { return std::max(kMinCellDelta, kNoiseFactor * noise); }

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
    const float threshold = cellThreshold(noise);

    m.changed.resize(n);
    chooseLight(frame, reference, excluded, threshold, m.expected, m.changed, m.lightShift);
    m.lightChange = m.lightShift > kLightStep;
    const float *g = frame.cells.data(), *e = m.expected.data();
    const uint8_t *ex = excluded.data();
    int anyChanged = 0;
    for (size_t i = 0; i < n; ++i) anyChanged += m.changed[i];
    // Every fourth cell feeds the noise histogram: plenty for a quartile, and cheap.
    std::array<int, kNoiseBins + 1> hist{};
    for (size_t i = 0; i < n; i += 4) {
        if (ex[i]) continue;
        const float d = std::fabs(g[i] - e[i]);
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
        const bool haveExpected = m.expected.size() == n;
        for (size_t i = 0; i < n; ++i) r[i] = changed && changed[i] && haveExpected ? m.expected[i] : g[i];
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
