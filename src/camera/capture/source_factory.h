#pragma once
// The one place that turns a listed device into the VideoSource that opens it. Which class
// opens which address is a column of the URL-kind table (url_kinds.h); the factory only
// builds what the table names.
#include <QSize>
#include <memory>

#include "camera/capture/capture_types.h"
#include "camera/capture/video_source.h"

namespace vc {

// The source for a device of the list; `size` is the requested frame size and
// `inputIndex` the device input. Null for a device without video (an audio source).
std::unique_ptr<VideoSource> makeVideoSource(const CaptureDevice &device, int inputIndex, QSize size);

}  // namespace vc
