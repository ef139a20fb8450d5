#pragma once
// The frame sizes and rates a V4L2 device offers, from its driver (VIDIOC_ENUM_FMT,
// VIDIOC_ENUM_FRAMESIZES, VIDIOC_ENUM_FRAMEINTERVALS). Waits on the device: call it off
// the main thread.
#include <QList>
#include <QString>

#include "camera/capture/capture_types.h"

namespace vc {

// Discrete sizes of every capture pixel format, each with its highest discrete rate; a
// stepwise range is offered at its common sizes within the range. Empty when the node
// cannot be opened or answers none of it.
QList<VideoFormat> listV4l2Formats(const QString &node);

}  // namespace vc
