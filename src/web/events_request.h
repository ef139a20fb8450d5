#pragma once
// What a visitor asks of the event list, read from the query of /events and /api/events:
//   from, to   a day (YYYY-MM-DD; `to` includes its whole day) or a moment (YYYY-MM-DDTHH:MM[:SS])
//   camera     a camera number 0..15, empty: every camera
//   kind       system, still, recording, sensor (repeated or comma-separated), none: every kind
//   grade      the lowest grade of system lines, 0..5
//   text       words contained in a message, file name, sensor name or remark
//   after      the key of the last row of the page before (keyset paging, newest first)
//   limit      rows per page, 1..200
// Anything else in these fields is refused with a message that says which and why.
#include <QString>
#include <QUrlQuery>
#include <optional>

#include "eventlog/event_filter.h"
#include "eventlog/event_row.h"

namespace vc {

struct EventsRequest {
    static constexpr int kDefaultLimit = 50;
    static constexpr int kMaxLimit = 200;
    static constexpr int kMaxText = 200;

    EventFilter filter;
    std::optional<EventCursor> after;
    int limit = kDefaultLimit;
};

// The request, or nothing with `error` saying what was wrong.
std::optional<EventsRequest> parseEventsRequest(const QUrlQuery &query, QString *error);

// A row's place as a text for the `after` field, and back (nothing when it is no key).
QString eventCursorKey(const EventCursor &cursor);
std::optional<EventCursor> eventCursorFromKey(const QString &key);

// The kind's name in the query and the JSON ("system", "still", "recording", "sensor").
QString eventKindName(EventKind kind);

}  // namespace vc
