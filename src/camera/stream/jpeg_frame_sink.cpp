/*
 * Turns each frame into one JPEG for the publish callback, passing the camera's own JPEG bytes
 * through or encoding the picture.
 */
#include "camera/stream/jpeg_frame_sink.h"

namespace vc {

JpegFrameSink::JpegFrameSink(Wants wants, Publish publish, int quality)
    : wants_(std::move(wants)), publish_(std::move(publish)), quality_(quality) {}

void JpegFrameSink::onFrame(const PublishedFrame &frame) {
    if (frame.cameraJpeg)
        publish_(QByteArray(reinterpret_cast<const char *>(frame.cameraJpeg->data), frame.cameraJpeg->size), frame.timeUs);
    else
        publish_(encoder_.encode(frame.picture, quality_.load(std::memory_order_relaxed)), frame.timeUs);
}

}  // namespace vc
