/*
 * Saves one snapshot as a JPEG through QSaveFile, so the target is replaced only after the whole
 * write succeeds.
 */
#include "camera/capture/still_writer.h"

#include <QSaveFile>

namespace vc {

bool StillWriter::write(const FrameSnapshot &frame, const QString &file, int quality) {
    if (frame.isNull()) return false;
    QByteArray jpeg;
    if (frame.cameraJpeg && frame.cameraJpeg->size > 0)
        jpeg = QByteArray::fromRawData(reinterpret_cast<const char *>(frame.cameraJpeg->data), frame.cameraJpeg->size);
    else
        jpeg = encoder_.encode(frame.picture.get(), quality);
    if (jpeg.isEmpty()) return false;
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly)) return false;
    // A short write cancels, and the previous file stays as it was.
    if (out.write(jpeg) != jpeg.size()) {
        out.cancelWriting();
        return false;
    }
    return out.commit();
}

}  // namespace vc
