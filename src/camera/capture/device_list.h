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

// The text of a sources.lst, or empty with `problem` set when the file cannot be read as
// one: not to be opened, larger than any such list, or binary data. A missing or empty file
// is an empty list, no problem. UTF-8, or Latin-1 when the bytes are not UTF-8.
QString readSourcesText(const QString &path, QString *problem);

// Video devices: V4L2 nodes with the video-capture capability (named by their card name,
// inputs from the driver) found under devFolder, then the sources.lst entries that are
// not "synthetic-audio:". Audio devices: FFmpeg's alsa and pulse capture sources, then
// the "synthetic-audio:" entries. A sources.lst that cannot be read adds no entry and
// says why in the list's `sourcesProblem`.
CaptureDeviceList listCaptureDevices(const QString &profileFolder,
                                     const QString &devFolder = QStringLiteral("/dev"));

// The V4L2 part alone (empty when there are none or devFolder cannot be read).
QList<CaptureDevice> listV4l2Devices(const QString &devFolder);

// The kind of source a sources.lst URL opens (its row of url_kinds.h).
SourceKind sourceKindOfUrl(const QString &url);

}  // namespace vc
