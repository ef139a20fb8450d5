/*
 * Reads a picture scaled to fit `bounds`; when the reader cannot tell the size beforehand, the
 * picture is read at full size.
 */
#include "core/scaled_image.h"

#include <QImageReader>

namespace vc {

QImage readScaledImage(const QString &file, QSize bounds) {
    QImageReader reader(file);
    const QSize full = reader.size();
    if (full.isValid()) reader.setScaledSize(full.scaled(bounds, Qt::KeepAspectRatio));
    return reader.read();
}

}  // namespace vc
