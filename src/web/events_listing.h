#pragma once
// One page of the event list, read from Log.db on a pool thread (a query may wait for a busy
// database; the web thread never does), and how it is told to a browser: as JSON for
// /api/events and the page's rows.
#include <QJsonObject>
#include <QString>
#include <QVector>
#include <optional>

#include "eventlog/event_row.h"
#include "web/events_request.h"
#include "web/server_snapshot.h"

namespace vc {

struct EventsPage {
    EventRows rows;
    std::optional<EventCursor> next;  // the key of the next (older) page; none on the last page
    QString error;                    // the log could not be read
};

// Reads the page `request` asks for from the database at `database`, each row's file
// checked for being still there. Blocks: a pool thread's job.
EventsPage readEventsPage(const QString &database, const EventsRequest &request);

// A row as the API gives it: kind, time, camera and its name, grade, text, the file's name,
// and for Camera rows their row with the links to its thumbnail (stills) or playback
// (recordings). Never the file's path.
QJsonObject eventJson(const EventRow &row, const StationSnapshot &snapshot);
QJsonObject eventsPageJson(const EventsPage &page, const StationSnapshot &snapshot);

// The camera's name, or "Camera n" when the snapshot has none.
QString eventCameraName(const EventRow &row, const StationSnapshot &snapshot);

}  // namespace vc
