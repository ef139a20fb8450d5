/*
 * Turns one day's Camera rows into a plan keyed by camera number, dropping rows whose source is
 * not a number. Stills become marks. Each recording becomes a span from its row time to its file's
 * last write, and a missing file is marked gone and given kGoneSpanSeconds. Each new recording
 * trims the previous span back to its own start.
 */
#include "viewer/day_spans.h"

#include <QFileInfo>

namespace vc {

QDateTime rowTime(const QString &time) {
    QDateTime t = QDateTime::fromString(time, QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    // Falls back to the first 19 characters, which parses text without milliseconds or with
    // trailing extras.
    if (!t.isValid()) t = QDateTime::fromString(time.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return t;
}

DayPlan planDay(const EventRows &cameraRows) {
    DayPlan plan;
    for (const EventRow &source : cameraRows) {
        bool numeric = false;
        const int camera = source.source.toInt(&numeric);
        if (!numeric) continue;
        CameraDay &day = plan[camera];
        day.camera = source.source;
        EventRow row = source;
        const QFileInfo info(row.file);
        row.gone = !info.exists();
        if (row.kind == EventKind::Still) {
            day.marks.append(row);
            continue;
        }
        const QDateTime start = rowTime(row.time);
        if (!start.isValid()) continue;
        // Only the span just before this one is trimmed, and only when it runs past this start.
        if (!day.spans.isEmpty() && day.spans.last().end > start) day.spans.last().end = start;
        // Example: a gone file starting 10:00:00 ends at 10:01:00. A present file ends at its last
        // write, but never before its start.
        const QDateTime end = row.gone ? start.addSecs(kGoneSpanSeconds) : std::max(start, info.lastModified());
        day.spans.append(RecordedSpan{start, end, row});
    }
    return plan;
}

}  // namespace vc
