// The dashboard's pedals and steering: their part of the driving input, and what they show.
#include <cmath>

#include "platform/input.h"
#include "platform/vehicle.h"

namespace tv {

namespace {
bool touchCounts() { return vehicleSettings().inputSource == InputSource::Touch; }
} // namespace

// A finger on the pedal counts whatever the input source; otherwise the pedal shows the shared
// driving input, where any non-zero amount in its direction reads as held.
bool PedalButton::isHeld() const {
    if (pressed_) return true;
    const DriverInput& in = drivingInput().value;
    switch (role) {
    case PedalRole::Gas: return in.throttle > 0.0f;
    case PedalRole::Brake: return in.brake > 0.0f;
    case PedalRole::Handbrake: return in.handbrake > 0.0f;
    case PedalRole::SteerLeft: return in.steer < 0.0f;
    case PedalRole::SteerRight: return in.steer > 0.0f;
    case PedalRole::None: break;
    }
    return false;
}

void PedalButton::addInput(DriverInput& touch) const {
    // With another input source selected, a press still shows through isHeld but adds nothing
    // here.
    if (!pressed_ || !touchCounts()) return;
    switch (role) {
    case PedalRole::Gas: touch.throttle = 1.0f; break;
    case PedalRole::Brake: touch.brake = 1.0f; break;
    case PedalRole::Handbrake: touch.handbrake = 1.0f; break;
    // Steering accumulates where the pedals assign, so left and right held together cancel to 0.
    case PedalRole::SteerLeft: touch.steer -= 1.0f; break;
    case PedalRole::SteerRight: touch.steer += 1.0f; break;
    case PedalRole::None: break;
    }
}

float SteeringControl::shownValue() const { return drivingInput().value.steer; }

void SteeringControl::addInput(DriverInput& touch) const {
    if (!touchCounts()) return;
    // Tilt replaces the control's own value. The sum is not clamped here: 0.5 on top of a held
    // right button gives 1.5.
    touch.steer += vehicleSettings().steerByTilt ? deviceTilt() : value;
}

} // namespace tv
