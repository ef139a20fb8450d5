#pragma once
// The station's capture devices: V4L2 capture nodes, FFmpeg's audio capture sources and
// the entries of the profile folder's sources.lst (name=URL lines).
#include <QList>
#include <QPair>
#include <QString>

#include "camera/capture/capture_types.h"

namespace vc {

// sources.lst text: lines "name=URL"; blank lines and lines starting with "#" are skipped,
// as are lines without "=" or with an empty name or URL. File order is kept.
QList<QPair<QString, QString>> parseSourcesList(const QString &text);

// Video devices: V4L2 nodes with the video-capture capability (named by their card name,
// inputs from the driver) found under devFolder, then the sources.lst entries that are
// not "synthetic-audio:". Audio devices: FFmpeg's alsa and pulse capture sources, then
// the "synthetic-audio:" entries.
CaptureDeviceList listCaptureDevices(const QString &profileFolder,
                                     const QString &devFolder = QStringLiteral("/dev"));

// The V4L2 part alone (empty when there are none or devFolder cannot be read).
QList<CaptureDevice> listV4l2Devices(const QString &devFolder);

// The kind of source a sources.lst URL opens.
SourceKind sourceKindOfUrl(const QString &url);

}  // namespace vc
