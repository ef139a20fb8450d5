#pragma once
// The holding file "~V<n>.avi" of a camera: what its capture writes while no dated
// recording file is named yet. Before a capture reuses it, a holding file that holds
// pictures (a recording cut short by a crash, or the first stretch of a recording started
// with the profile) is kept as a dated recording.
#include <QDateTime>
#include <QString>

namespace vc {

// True when the AVI file at `path` holds at least one picture: a video chunk with data in
// its "movi" list. A file cut off by a crash counts as far as it goes. Reads at most the
// first 64 KiB and a few chunk headers.
bool aviHoldsPictures(const QString &path);

// "<videoFolder><controlName>_YYMMDD_HHMMSS.avi" for `lastWrite`, with "_2", "_3", ...
// before ".avi" when that name is taken, so a kept file never replaces a recording.
QString unusedRecordingName(const QString &videoFolder, const QString &controlName, const QDateTime &lastWrite);

}  // namespace vc
