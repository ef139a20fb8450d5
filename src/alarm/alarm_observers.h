#pragma once
// Rooms above the alarm (the integration's MQTT messages and webhooks) hear every alarm
// event through here. The pipeline's last action tells them, once the event is on record
// and the other actions have done their part.
#include <functional>
#include <utility>
#include <vector>

#include "alarm/alarm_event.h"

namespace vc {

class AlarmObservers {
public:
    using Observer = std::function<void(const AlarmEvent &)>;

    void add(Observer observer) { observers_.push_back(std::move(observer)); }
    void tell(const AlarmEvent &event) const {
        for (const Observer &observer : observers_) observer(event);
    }

private:
    std::vector<Observer> observers_;
};

}  // namespace vc
