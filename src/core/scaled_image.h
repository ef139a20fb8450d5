#pragma once
// A picture file read at a smaller size (decoded scaled where the format allows, as JPEG
// does): the thumbnails of the event browser and of the web console.
#include <QImage>
#include <QSize>
#include <QString>

namespace vc {

// Reads `file` scaled to fit `bounds` (aspect kept); null when unreadable. Any thread.
QImage readScaledImage(const QString &file, QSize bounds);

}  // namespace vc
