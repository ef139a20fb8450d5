/*
 * Reads one page of the event log and turns rows into JSON for the API. readEventsPage asks the
 * query for one row more than the limit, to learn whether an older page follows, and marks each
 * row with a missing file as gone. eventJson picks fields by kind and links media by row id, never
 * by path, and eventsPageJson wraps the rows together with the next page's key.
 */
#include "web/events_listing.h"

#include <QFileInfo>
#include <QJsonArray>

#include "eventlog/event_query.h"

namespace vc {

EventsPage readEventsPage(const QString &database, const EventsRequest &request) {
    EventsPage page;
    EventQuery query;
    // When the database cannot be opened, the page comes back with no rows and the error that open
    // reported.
    if (!query.open(database, &page.error)) return page;
    // One row more than asked tells whether an older page follows.
    page.rows = query.page(request.filter, request.after, request.limit + 1);
    page.error = query.lastError();
    // With a limit of 50, a 51st row means more exist: 50 rows are kept and next becomes the 50th
    // row's cursor. With 50 or fewer rows, next stays unset, which marks the last page.
    if (page.rows.size() > request.limit) {
        page.rows.resize(request.limit);
        page.next = page.rows.last().cursor();
    }
    // Existence is checked after trimming, so the extra row's file is never looked at.
    for (EventRow &row : page.rows)
        if (row.hasFile()) row.gone = !QFileInfo::exists(row.file);
    return page;
}

QString eventCameraName(const EventRow &row, const StationSnapshot &snapshot) {
    bool ok = false;
    const int n = row.source.toInt(&ok);
    // A source that is not a number is returned as it stands; a number is used as an index into
    // the snapshot's cameras.
    if (!ok) return row.source;
    if (n >= 0 && n < snapshot.cameras.size() && !snapshot.cameras[n].name.isEmpty()) return snapshot.cameras[n].name;
    // An index out of range, or a camera without a name, gives a plain label: source "2" with two
    // cameras gives "Camera 2".
    return QStringLiteral("Camera %1").arg(n);
}

QJsonObject eventJson(const EventRow &row, const StationSnapshot &snapshot) {
    QJsonObject o{{QStringLiteral("key"), eventCursorKey(row.cursor())},
                  {QStringLiteral("kind"), eventKindName(row.kind)},
                  {QStringLiteral("time"), row.time}};
    switch (row.kind) {
    case EventKind::System:
        o.insert(QStringLiteral("grade"), row.grade);
        o.insert(QStringLiteral("text"), row.text);
        break;
    case EventKind::Sensor:
        o.insert(QStringLiteral("sensor"), row.source.toInt());
        o.insert(QStringLiteral("text"), row.text);
        o.insert(QStringLiteral("remark"), row.remark);
        break;
    case EventKind::Still:
    case EventKind::Recording: {
        // Thumbnail and playback links carry the row id, and only the file's bare name is given,
        // so no path leaves the server.
        const QString rowText = QString::number(row.id);
        o.insert(QStringLiteral("row"), row.id);
        o.insert(QStringLiteral("camera"), row.source.toInt());
        o.insert(QStringLiteral("cameraName"), eventCameraName(row, snapshot));
        o.insert(QStringLiteral("file"), QFileInfo(row.file).fileName());
        o.insert(QStringLiteral("gone"), row.gone);
        // Gone rows get neither a thumbnail nor a playback link.
        if (!row.gone) {
            if (row.kind == EventKind::Still) o.insert(QStringLiteral("thumb"), QStringLiteral("/thumb/%1.jpg").arg(rowText));
            else o.insert(QStringLiteral("play"), QStringLiteral("/play/%1").arg(rowText));
        }
        break;
    }
    }
    return o;
}

QJsonObject eventsPageJson(const EventsPage &page, const StationSnapshot &snapshot) {
    QJsonArray rows;
    for (const EventRow &row : page.rows) rows.append(eventJson(row, snapshot));
    return QJsonObject{{QStringLiteral("events"), rows},
                       {QStringLiteral("next"), page.next ? QJsonValue(eventCursorKey(*page.next)) : QJsonValue()}};
}

}  // namespace vc
