/*
 * Reads the opener column of the device's URL-kind row and builds that source from the device URL;
 * the FFmpeg kinds also get the input index and requested size.
 */
#include "camera/capture/source_factory.h"

#include "camera/capture/ffmpeg_source.h"
#include "camera/capture/synthetic_source.h"
#include "camera/capture/url_kinds.h"

namespace vc {

std::unique_ptr<VideoSource> makeVideoSource(const CaptureDevice &device, int inputIndex, QSize size) {
    switch (urlKindRow(urlKindOf(device)).opener) {
    case SourceOpener::FfmpegNetwork:
        return std::make_unique<FfmpegSource>(device.url, FfmpegSource::Kind::Network, inputIndex, size);
    case SourceOpener::FfmpegFile:
        return std::make_unique<FfmpegSource>(device.url, FfmpegSource::Kind::File, inputIndex, size);
    case SourceOpener::FfmpegDevice:
        return std::make_unique<FfmpegSource>(device.url, FfmpegSource::Kind::V4l2, inputIndex, size);
    // The synthetic source takes only the URL and size; the input index does not apply to it.
    case SourceOpener::Synthetic: return std::make_unique<SyntheticSource>(device.url, size);
    // An audio-only device has no picture to open, so it falls through to the null return.
    case SourceOpener::AudioOnly: break;
    }
    return nullptr;
}

}  // namespace vc
