#pragma once
// What every alarm raises, whatever raised it: a camera's motion or a sensor's line. The
// alarm actions (src/alarm/actions/) each decide from it, and from their settings for its
// source kind, what they do.
#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace vc {

enum class AlarmSource { Camera, Sensor };

// A still frame being written on the stills worker: actions after the still action can
// wait for it (the program told the still's name starts once it is on disk).
struct StillInProgress {
    QString frame;  // the file being written
    std::vector<std::function<void()>> whenWritten;  // run on the main thread, written or not
};

struct AlarmEvent {
    enum class Phase {
        Start,      // a camera's episode or a sensor's trip begins
        Continues,  // motion again during a camera's episode
        End,        // the episode has ended (or its camera was disarmed), the sensor is normal
    };
    AlarmSource source = AlarmSource::Camera;
    int number = 0;  // the camera slot or the sensor
    Phase phase = Phase::Start;
    QDateTime when;
    // Set by the still action for the actions after it.
    std::shared_ptr<StillInProgress> still;

    bool starts() const { return phase == Phase::Start; }
    bool ends() const { return phase == Phase::End; }
    bool fromCamera() const { return source == AlarmSource::Camera; }
    bool fromSensor() const { return source == AlarmSource::Sensor; }
};

}  // namespace vc
