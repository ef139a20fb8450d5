#include "camera/motion/motion_detector.h"

#include <algorithm>
#include <cmath>

namespace vc {

int MotionDetector::process(const uint8_t *luma, int width, int height, int stride) {
    if (!luma || width <= 0 || height <= 0 || stride < width) {
        level_ = 0;
        return level_;
    }
    const int cellSize = cellSize_ > 0 ? cellSize_ : motionCellSize(width);
    if (width != width_ || height != height_ || cellSize != frame_.cellSize) {
        // The same grid at another reduction keeps its reference; any other is learnt anew.
        const bool sameGrid = haveReference_ && width / cellSize == reference_.cols &&
                              height / cellSize == reference_.rows;
        width_ = width;
        height_ = height;
        if (sameGrid) {
            reference_.cellSize = cellSize;
            previous_.cellSize = cellSize;
        } else {
            haveReference_ = false;
        }
        masksChanged_ = true;
    }
    reduceLuma(luma, width, height, stride, cellSize, frame_);
    if (masksChanged_) {
        excluded_ = maskedCells(masks_.data(), int(masks_.size()), frame_.cellSize, frame_.cols, frame_.rows);
        masksChanged_ = false;
    }
    if (!haveReference_) {
        // The first frame after a connect, a size change or a reset is what "still" looks like.
        reference_ = frame_;
        haveReference_ = true;
        framesSeen_ = 1;
        level_ = 0;
        return level_;
    }
    const MotionMeasure m = measureMotion(frame_, reference_, excluded_, noise_);
    learnReference(reference_, frame_, m);
    settle(m);
    noise_ = learnNoise(noise_, m, framesSeen_);
    if (framesSeen_ < (1 << 30)) ++framesSeen_;
    level_ = m.level;
    return level_;
}

namespace {
// A cell unsure after a change of light that stays within the threshold of itself for this
// many frames is background; unsure cells get this many frames to settle.
constexpr uint8_t kStillFrames = 6;
constexpr int kSettleWindow = 75;
}  // namespace

void MotionDetector::settle(const MotionMeasure &m) {
    const size_t n = frame_.cells.size();
    if (m.lightChange && m.changed.size() == n) {
        unsure_.assign(n, 0);
        for (size_t i = 0; i < n; ++i) unsure_[i] = m.changed[i];
        settleFrames_ = kSettleWindow;
    } else if (settleFrames_ > 0 && unsure_.size() == n && previous_.sameShape(frame_) && m.changed.size() == n) {
        --settleFrames_;
        const float limit = cellThreshold(noise_);
        for (size_t i = 0; i < n; ++i) {
            if (!unsure_[i]) continue;
            if (!m.changed[i]) {
                unsure_[i] = 0;
            } else if (std::fabs(frame_.cells[i] - previous_.cells[i]) > limit) {
                unsure_[i] = 1;  // moving: start counting again
            } else if (++unsure_[i] > kStillFrames) {
                reference_.cells[i] = frame_.cells[i];
                unsure_[i] = 0;
            }
        }
    }
    previous_.cols = frame_.cols;
    previous_.rows = frame_.rows;
    previous_.cellSize = frame_.cellSize;
    previous_.cells.assign(frame_.cells.begin(), frame_.cells.end());
}

void MotionDetector::setCellSize(int pixels) { cellSize_ = std::max(0, pixels); }

void MotionDetector::setMask(int index, MaskRect r) {
    if (index < 0 || index >= int(masks_.size())) return;
    masks_[size_t(index)] = r;
    masksChanged_ = true;
}

int MotionDetector::level() const { return level_; }

void MotionDetector::reset() {
    haveReference_ = false;
    noise_ = kInitialNoise;
    framesSeen_ = 0;
    settleFrames_ = 0;
    level_ = 0;
}

}  // namespace vc
