#include "camera/motion/motion_detector.h"

namespace vc {

int MotionDetector::process(const uint8_t *luma, int width, int height, int stride) {
    if (!luma || width <= 0 || height <= 0 || stride < width) {
        level_ = 0;
        return level_;
    }
    if (width != width_ || height != height_) {
        width_ = width;
        height_ = height;
        haveReference_ = false;
        masksChanged_ = true;
    }
    reduceLuma(luma, width, height, stride, motionCellSize(width), frame_);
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
    noise_ = learnNoise(noise_, m, framesSeen_);
    if (framesSeen_ < (1 << 30)) ++framesSeen_;
    level_ = m.level;
    return level_;
}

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
    level_ = 0;
}

}  // namespace vc
