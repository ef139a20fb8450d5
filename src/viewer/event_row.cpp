/*
 * Maps each event kind to the table its rows live in, and to the filter flag that decides whether
 * rows of that kind are shown.
 */
#include "viewer/event_row.h"

#include "viewer/event_filter.h"

namespace vc {

// Stills and recordings share the camera table, so a still's id and a recording's id come from one
// numbering, while a sensor row can have the same id as a camera row.
EventTable EventRow::table() const {
    switch (kind) {
    case EventKind::System: return EventTable::System;
    case EventKind::Still:
    case EventKind::Recording: return EventTable::Camera;
    case EventKind::Sensor: return EventTable::Sensor;
    }
    // Reached only for a value outside the enum.
    return EventTable::System;
}

bool EventFilter::shows(EventKind kind) const {
    switch (kind) {
    case EventKind::System: return system;
    case EventKind::Still: return stills;
    case EventKind::Recording: return recordings;
    case EventKind::Sensor: return sensors;
    }
    return false;
}

}  // namespace vc
