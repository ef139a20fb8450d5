#pragma once
// The motion measure as pure functions: reduce a grey frame to a grid of cell means, compare
// it with a reference grid, learn the reference. docs/MOTION.md explains the scale.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vc {

struct MaskRect { int left = 0, top = 0, width = 0, height = 0; };  // video pixels; width or height 0 masks nothing

inline constexpr int kMaxMotionMasks = 10;
inline constexpr float kInitialNoise = 1.0f;

// Mean grey level of each cell of cellSize x cellSize pixels; rows of cols cells. Pixels
// right of and below the last whole cell are left out.
struct MotionGrid {
    int cols = 0, rows = 0, cellSize = 0;
    std::vector<float> cells;
    bool sameShape(const MotionGrid &o) const { return cols == o.cols && rows == o.rows && cellSize == o.cellSize; }
};

// What one comparison found.
struct MotionMeasure {
    int level = 0;            // 0..100
    int changedCells = 0;     // after isolated cells are dropped
    float lightShift = 0.0f;  // mean change of the cells' brightness the light model explains
    bool lightChange = false; // the whole picture's brightness jumped: learn the frame at once
    std::vector<float> expected;   // per cell, the reference as seen in this frame's light
    float frameNoise = 0.0f;  // noise of a cell difference seen in this frame, grey levels
    std::vector<uint8_t> changed;  // per cell, 1 where the difference exceeds the threshold
};

// Cell size used for a frame of this width: 8 pixels up to 1024 wide, 16 beyond.
int motionCellSize(int width);

// Fills `out` with the cell means of the 8-bit grey plane.
void reduceLuma(const uint8_t *luma, int width, int height, int stride, int cellSize, MotionGrid &out);

// Per cell of the grid, 1 where any mask rectangle (video pixels) touches the cell.
std::vector<uint8_t> maskedCells(const MaskRect *masks, int count, int cellSize, int cols, int rows);

// Level 0..100 for a share 0..1 of the picture's cells that changed (see docs/MOTION.md).
int levelForChangedShare(double share);

// The difference beyond which a cell counts as changed, for the learnt noise level.
float cellThreshold(float noise);

// Compares `frame` with `reference` (same shape) leaving out cells marked in `excluded`.
// `noise` is the learnt noise of a cell difference; the per-cell threshold grows with it.
MotionMeasure measureMotion(const MotionGrid &frame, const MotionGrid &reference,
                            const std::vector<uint8_t> &excluded, float noise);

// Learns the frame into the reference: quiet cells follow quickly, changed cells slowly, and
// after a light change the whole picture is taken at once.
void learnReference(MotionGrid &reference, const MotionGrid &frame, const MotionMeasure &m);

// The noise level after this measure: quick during the first frames, then slow.
float learnNoise(float noise, const MotionMeasure &m, int framesSeen);

}  // namespace vc
