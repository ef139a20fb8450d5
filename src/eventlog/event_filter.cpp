/*
 * Maps each event kind to the filter flag of the same kind; a value outside the enum is never
 * shown.
 */
#include "eventlog/event_filter.h"

namespace vc {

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
