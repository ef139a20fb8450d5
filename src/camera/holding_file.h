#pragma once
// The holding file "~V<n>.avi" ("~V<n>.mp4") of a camera: what its capture writes while no dated
// recording file is named yet. Before a capture reuses it, a holding file that holds
// pictures (a recording cut short by a crash, or the first stretch of a recording started
// with the profile) is kept as a dated recording.
#include <QDateTime>
#include <QString>

#include "core/recording_files.h"

namespace vc {

// True when the AVI file at `path` holds at least one picture: a video chunk with data in
// its "movi" list. A file cut off by a crash counts as far as it goes. Reads at most the
// first 64 KiB and a few chunk headers.
bool aviHoldsPictures(const QString &path);

// True when the MP4 file at `path` holds samples: a media data box ("mdat") with data among
// its top-level boxes. A fragmented file cut off by a crash counts from its first complete
// fragment on. Reads a few box headers.
bool mp4HoldsPictures(const QString &path);

// aviHoldsPictures or mp4HoldsPictures, by the file's suffix.
bool recordingHoldsPictures(const QString &path);

// "<videoFolder><controlName>_YYMMDD_HHMMSS.avi" (".mp4") for `lastWrite`, with "_2", "_3",
// ... before the suffix when that name is taken, so a kept file never replaces a recording.
QString unusedRecordingName(const QString &videoFolder, const QString &controlName, const QDateTime &lastWrite,
                            RecordingContainer container);

}  // namespace vc
