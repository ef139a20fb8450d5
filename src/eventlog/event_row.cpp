/*
 * Maps each event kind to its table, orders rows newest first for listing, and keeps the greatest
 * rowid seen in each table, so rows written after a list was read can be found.
 */
#include "eventlog/event_row.h"

#include <algorithm>

namespace vc {

EventTable EventRow::table() const {
    switch (kind) {
    case EventKind::System: return EventTable::System;
    case EventKind::Still:
    case EventKind::Recording: return EventTable::Camera;
    case EventKind::Sensor: return EventTable::Sensor;
    }
    // Reached only for a value outside the four kinds; such a row counts as System.
    return EventTable::System;
}

bool listedBefore(const EventRow &a, const EventRow &b) {
    if (a.time != b.time) return a.time > b.time;
    if (a.table() != b.table()) return int(a.table()) < int(b.table());
    return a.id > b.id;
}

qint64 &RowIds::of(EventTable table) {
    return table == EventTable::System ? system : table == EventTable::Camera ? camera : sensor;
}

qint64 RowIds::of(EventTable table) const { return const_cast<RowIds *>(this)->of(table); }

void RowIds::include(const EventRow &row) {
    qint64 &id = of(row.table());
    id = std::max(id, row.id);
}


}  // namespace vc
