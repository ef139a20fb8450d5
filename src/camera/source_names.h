#pragma once
// Stable names of video sources. A profile keeps its device by position (V_DEV) and by a
// name that does not move when devices come and go (V_NAME): for a V4L2 device its link in
// /dev/v4l/by-id (the model and serial number of a USB camera), for a sources.lst camera
// its name there.
#include <QList>
#include <QString>

#include "camera/capture/capture_types.h"

namespace vc {

// The link in `byIdFolder` that leads to `node`; the node's own path when none does.
QString stableNameOfNode(const QString &node, const QString &byIdFolder);

// Position of the video device whose stable name is `name`; -1 when none has it.
int indexOfStableName(const QList<CaptureDevice> &video, const QString &name);

}  // namespace vc
