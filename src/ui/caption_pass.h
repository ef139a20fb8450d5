#pragma once
// Gives a window's controls their captions and hints from the interface texts: labels,
// tool buttons (the speed buttons), panels, check boxes, tab sheets and radio buttons, each
// by its object name; the hint key is the name + "_H". A missing entry blanks the text.
class QWidget;

namespace vc {

class ValueList;

void applyCaptions(QWidget *root, const ValueList &lang);

// Labels carrying this value in their "tag" property keep their design captions.
constexpr int kKeepCaptionTag = -999;

}  // namespace vc
