/*
 * Maps between container names, suffixes and file paths of recordings. stemOf strips a recognised
 * suffix only from the last path component. withContainerSuffix and sameRecording build on that,
 * so "/rec/a.AVI" and "/rec/a.mp4" name the same recording.
 */
#include "core/recording_files.h"

namespace vc {
namespace {

// The path without its recording suffix, when it has one.
QString stemOf(const QString &path) {
    const qsizetype dot = path.lastIndexOf(u'.');
    const qsizetype slash = path.lastIndexOf(u'/');
    // A dot at or before the last slash, or no dot at all (both -1), belongs to a folder. So
    // "/rec/cam.1/clip" is returned unchanged.
    if (dot <= slash || !isRecordingSuffix(path.mid(dot + 1))) return path;
    return path.left(dot);
}

}  // namespace

RecordingContainer containerNamed(const QString &text) {
    // Anything but "MP4", in any case and with surrounding spaces trimmed, means AVI, the empty
    // text included.
    return text.trimmed().compare(QLatin1String("MP4"), Qt::CaseInsensitive) == 0 ? RecordingContainer::Mp4
                                                                                    : RecordingContainer::Avi;
}

QString containerText(RecordingContainer container) {
    return container == RecordingContainer::Mp4 ? QStringLiteral("MP4") : QStringLiteral("AVI");
}

QString containerSuffix(RecordingContainer container) {
    return container == RecordingContainer::Mp4 ? QStringLiteral(".mp4") : QStringLiteral(".avi");
}

QString withContainerSuffix(const QString &path, RecordingContainer container) {
    return stemOf(path) + containerSuffix(container);
}

RecordingContainer containerOfFile(const QString &path) {
    // Only the ending is checked, so any path not ending in ".mp4" counts as AVI.
    return path.endsWith(QLatin1String(".mp4"), Qt::CaseInsensitive) ? RecordingContainer::Mp4
                                                                       : RecordingContainer::Avi;
}

bool isRecordingSuffix(const QString &suffix) {
    return suffix.compare(QLatin1String("avi"), Qt::CaseInsensitive) == 0 ||
           suffix.compare(QLatin1String("mp4"), Qt::CaseInsensitive) == 0;
}

QStringList recordingNameFilters() { return {QStringLiteral("*.avi"), QStringLiteral("*.mp4")}; }

// The group is non-capturing, so embedding it shifts no capture numbers in a larger pattern.
QString recordingSuffixPattern() { return QStringLiteral("(?:avi|mp4)"); }

// Paths that differ only in the recording suffix match. A bare stem matches too, since "x" and
// "x.avi" share the stem "x".
bool sameRecording(const QString &a, const QString &b) { return a == b || stemOf(a) == stemOf(b); }

}  // namespace vc
