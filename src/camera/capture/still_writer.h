#pragma once
// Still pictures of a camera as JPEG files. It works on a FrameSnapshot, never on the
// capture control, so a worker thread may write stills while the camera goes on. One writer
// per thread: it keeps its encoder between stills.
#include <QString>

#include "camera/capture/frame_feed.h"
#include "camera/capture/video_encoder.h"

namespace vc {

class StillWriter {
public:
    // The camera's own JPEG byte for byte when the snapshot has one (no overlay changed the
    // picture), else the picture encoded at `quality` (1..100). The file is replaced
    // atomically; false when the snapshot is empty or the file cannot be written.
    bool write(const FrameSnapshot &frame, const QString &file, int quality);

private:
    JpegEncoder encoder_;
};

}  // namespace vc
