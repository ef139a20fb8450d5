#pragma once
// Motion level of one camera: a number from 0 to 100 that grows with the share of the
// picture that changed against a slowly learnt reference. The arithmetic lives in the pure
// functions of motion_measure.h; this class only keeps the state between frames.
#include <array>
#include <cstdint>
#include <vector>

#include "camera/motion/motion_measure.h"

namespace vc {

class MotionDetector {  // not thread-safe: owned and used by one camera worker thread
public:
    // Every decoded frame: `luma` is the 8-bit grey (Y) plane, `stride` bytes between rows.
    // Returns the level 0..100 of this frame.
    int process(const uint8_t *luma, int width, int height, int stride);
    // Cell size in pixels of the pictures to come; 0 chooses by width (motionCellSize). A
    // camera decoded reduced passes its cells reduced alike, so the grid stays the same and
    // the learnt reference survives a change of reduction.
    void setCellSize(int pixels);
    void setMask(int index, MaskRect r);  // index 0..9; a rectangle of size 0 masks nothing
    int level() const;
    void reset();  // forget the reference: the next frame is learnt, not measured

private:
    std::array<MaskRect, kMaxMotionMasks> masks_{};
    bool masksChanged_ = true;
    int width_ = 0, height_ = 0;
    int cellSize_ = 0;  // 0: by width
    MotionGrid frame_;
    MotionGrid reference_;
    std::vector<uint8_t> excluded_;  // per cell, 1 where a mask touches it
    bool haveReference_ = false;
    float noise_ = kInitialNoise;    // smoothed noise of a cell difference, grey levels
    int framesSeen_ = 0;
    int level_ = 0;
    // After a change of light, cells the light model could not explain are "unsure": a
    // background whose cell mean shifted other than the curve says (partly clipped, say).
    // One that stays still for a while is learnt at once instead of over a minute.
    void settle(const MotionMeasure &m);
    MotionGrid previous_;
    std::vector<uint8_t> unsure_;  // per cell, frames it has stayed still, or 0 when sure
    int settleFrames_ = 0;         // frames left in which unsure cells may settle
};

}  // namespace vc
