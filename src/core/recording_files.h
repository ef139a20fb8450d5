#pragma once
// The containers a recording is written in, AVI (the default) and fragmented MP4, and how
// their files are named and recognised. Every place that names, finds or recognises a
// recording asks here, so both containers are handled alike everywhere.
#include <QString>
#include <QStringList>

namespace vc {

enum class RecordingContainer { Avi, Mp4 };

// The container a profile's CONTAINER text asks for: "MP4" (any case), else AVI.
RecordingContainer containerNamed(const QString &text);
QString containerText(RecordingContainer container);  // "AVI", "MP4"
QString containerSuffix(RecordingContainer container);  // ".avi", ".mp4"
// `path` with its recording suffix (".avi" or ".mp4", or none) replaced by `container`'s.
QString withContainerSuffix(const QString &path, RecordingContainer container);
// The container a file name's suffix names: ".mp4" (any case) is MP4, anything else AVI.
RecordingContainer containerOfFile(const QString &path);
// True for a recording's suffix, without the dot, in any case: "avi", "mp4".
bool isRecordingSuffix(const QString &suffix);
// Name filters for directory listings: "*.avi", "*.mp4".
QStringList recordingNameFilters();
// A regular-expression alternative matching either suffix without the dot: "(?:avi|mp4)".
QString recordingSuffixPattern();
// True when `a` and `b` name the same recording, whose container the capture may have
// chosen after it was named (an H.265 camera is written into MP4): equal apart from the
// recording suffix.
bool sameRecording(const QString &a, const QString &b);

}  // namespace vc
