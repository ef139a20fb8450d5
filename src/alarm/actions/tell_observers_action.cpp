#include "alarm/actions/tell_observers_action.h"

#include "alarm/alarm_observers.h"

namespace vc {

// Every event, whatever its phase or source, goes to the registered observers.
void TellObserversAction::run(AlarmEvent &event) { c_.observers.tell(event); }

}  // namespace vc
