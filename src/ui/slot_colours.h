#pragma once
// The colours the window paints camera and sensor states with (0xBBGGRR values in the
// settings' notation: dark green 0x004200, lime 0x00FF00, red 0x0000FF, blue 0xFF0000,
// grey 0x808080).
#include <QColor>

#include "camera/camera_slot.h"
#include "sensors/sensor_inputs.h"

namespace vc::colours {

inline const QColor idleLight{0x00, 0x42, 0x00};
inline const QColor lime{0x00, 0xFF, 0x00};
inline const QColor red{0xFF, 0x00, 0x00};
inline const QColor blue{0x00, 0x00, 0xFF};
inline const QColor navy{0x00, 0x00, 0x80};
inline const QColor grey{0x80, 0x80, 0x80};
inline const QColor sensorGreen{0x00, 0x80, 0x00};

inline QColor light(LightState s) {
    switch (s) {
    case LightState::Live: return lime;
    case LightState::Motion: return red;
    case LightState::Idle: break;
    }
    return idleLight;
}

inline QColor sensorLight(SensorLight s) {
    switch (s) {
    case SensorLight::Normal: return lime;
    case SensorLight::Triggered: return red;
    case SensorLight::NotConnected: break;
    }
    return sensorGreen;
}

}  // namespace vc::colours
